#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/virtualcontroller/posedecoder.h"

// Decodes the Lynxmotion SSC-32's servo moves: a line of "#" channel "P"
// pulse width (optionally "S" speed) per servo, optionally "T" and the time
// of the whole move in milliseconds, ended by a carriage return. Numbers are
// decimal, letters of either case; spaces, tabs and line feeds are ignored.
// A line with the six servos in order is one pose (its T kept with it), a
// line with one servo a command on its own.
//
// Servo n is the one on channels[n]; a line that is no servo move, a channel
// that drives none of the servos, or a pulse width outside 500 to 2500 µs is
// a fault.
class CSsc32Decoder : public CPoseDecoder {
public:
    explicit CSsc32Decoder(const std::array<int, 6>& channels);

    void Feed(const char* pData, std::size_t nCount) override;
    void Flush() override;
    std::string FormatValue(int nValue) const override;

private:
    void LineComplete(std::uint64_t nEnd);

    std::array<int, 6> m_channels;
    std::uint64_t m_nOffset = 0;          // stream position of the next byte
    std::string m_strLine;                // bytes since the last carriage return
    std::uint64_t m_nLineOffset = 0;
    bool m_bOverlong = false;             // skipping the rest of a line too long to be a move
};
