#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/virtualcontroller/posedecoder.h"

// Decodes the byte stream of the standard protocol. The stream should be
// nothing but 7-byte commands "(m" servo value ")", with servo a digit 0 to 5
// and value three digits 010 to 200, in batches of six commands for servos 0
// to 5 in order.
//
// After an error it picks up again at the next "(" and the next servo 0.
class CServoBatchDecoder : public CPoseDecoder {
public:
    void Feed(const char* pData, std::size_t nCount) override;
    void Flush() override;
    std::string FormatValue(int nValue) const override;

private:
    void FeedByte(char c);
    void CommandComplete();

    std::uint64_t m_nOffset = 0;          // stream position of the next byte
    std::string m_strCommand;             // command collected so far, from "("
    std::uint64_t m_nCommandOffset = 0;
};
