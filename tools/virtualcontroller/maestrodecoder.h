#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "tools/virtualcontroller/posedecoder.h"

// Decodes the Pololu Maestro's serial commands that set servo targets, in the
// compact protocol and in the Pololu protocol (0xAA, device number, the
// command with its top bit cleared, the same data):
//   Set Target            0x84, channel, target low 7 bits, high 7 bits
//   Set Multiple Targets  0x9F, count, first channel, then low and high 7
//                         bits of each target in channel order
// Targets are in quarter-microseconds. A command byte has its top bit set and
// every data byte has it clear, so a command byte inside a command cuts that
// command off, as on the real controller.
//
// Servo n is the one on channels[n]; a target for another channel, outside
// 500 to 2500 µs, or (with a device number) for another device is a fault.
class CMaestroDecoder : public CPoseDecoder {
public:
    // nDevice: the Pololu protocol's device number this controller answers
    // to; none takes every device number.
    CMaestroDecoder(const std::array<int, 6>& channels, std::optional<int> nDevice);

    void Feed(const char* pData, std::size_t nCount) override;
    void Flush() override;
    // Quarter-microseconds as microseconds: "1500.25".
    std::string FormatValue(int nValue) const override;

private:
    void FeedByte(char c);
    void StartCommand(std::uint64_t offset, unsigned char byte);
    void CommandComplete(std::uint64_t nEnd);
    void Target(std::uint64_t offset, std::uint64_t nEnd, int nChannel, int nTarget);

    std::array<int, 6> m_channels;
    std::optional<int> m_nDevice;
    std::uint64_t m_nOffset = 0;          // stream position of the next byte
    std::string m_strCommand;             // command collected so far
    std::uint64_t m_nCommandOffset = 0;
    bool m_bSkipping = false;             // data bytes of a command not decoded here
};
