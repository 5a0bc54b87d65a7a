#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "link/templateencoder.h"
#include "tools/virtualcontroller/posedecoder.h"

// Decodes the poses of home-made firmware described by a template, the one
// of section "COM", key "template" (parsed by the program's own parser). Its
// bytes must stand on the line as they stand in the template; each
// placeholder reads the servo's number:
//   {pn} {vn} {dn} {sn}  decimal digits, as many as stand there
//   {xn}                 upper-case hexadecimal, bits / 4 digits rounded up
//   {Sn}                 big-endian binary, bits / 8 bytes
// A pose's value of servo n is that of the first placeholder for it (-1
// without one). A decimal number ends at the first byte that is no digit, so
// two decimal placeholders need bytes between them.
//
// A byte that does not fit is a fault at its offset. When the template
// begins with fixed bytes, the next pose begins at the next of its first
// byte (the bytes before are stray); otherwise the decoder waits for the
// template's last fixed bytes to pass.
class CTemplateDecoder : public CPoseDecoder {
public:
    // Null with the parser's German message for a template it refuses.
    static std::unique_ptr<CTemplateDecoder> Make(const std::string& strTemplate, int nBits, std::string& error);

    void Feed(const char* pData, std::size_t nCount) override;
    void Flush() override;
    std::string FormatValue(int nValue) const override;

private:
    CTemplateDecoder(std::vector<templatePiece> pieces, int nBits);

    void FeedByte(std::uint64_t offset, char c);
    // False when c ends a decimal field without belonging to it.
    bool FeedField(std::uint64_t offset, char c);
    void FieldComplete(std::uint64_t nEnd);
    void NextPiece(std::uint64_t nEnd);
    void Fault(std::uint64_t offset, char c);
    bool Resynchronised(char c);
    void RangeCheck(const templatePiece& piece, long nValue, std::uint64_t offset);

    std::vector<templatePiece> m_pieces;
    int m_nBits;
    std::string m_strLastLiteral;         // the template's last fixed bytes, if it ends with some
    std::uint64_t m_nOffset = 0;          // stream position of the next byte
    bool m_bInPose = false;
    std::uint64_t m_nPoseOffset = 0;
    std::size_t m_nPiece = 0;             // piece being read
    std::size_t m_nAt = 0;                // bytes of it read
    long m_nField = 0;                    // the number read so far
    std::uint64_t m_nFieldOffset = 0;
    std::array<int, 6> m_values{};
    std::array<bool, 6> m_bSeen{};
    // Told with the pose once it is whole: a number cut short by a fault
    // is no value out of range.
    std::vector<decodeError> m_outOfRange;
    bool m_bSkipping = false;             // after a fault, until the last fixed bytes pass
    std::string m_strTail;                // the latest bytes while skipping
};
