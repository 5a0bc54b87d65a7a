#include "tools/virtualcontroller/maestrodecoder.h"

#include <algorithm>
#include <cstdio>

namespace {

const unsigned char kSetTarget = 0x84;
const unsigned char kSetMultipleTargets = 0x9F;
const unsigned char kPololuProtocol = 0xAA;
const int kChannels = 24;

unsigned char Byte(const std::string& bytes, std::size_t i)
{
    return static_cast<unsigned char>(bytes[i]);
}

// The command without the Pololu protocol's address: the compact form, with
// its command byte's top bit set again. Empty while the address is not all in.
std::string CompactForm(const std::string& command)
{
    if (Byte(command, 0) != kPololuProtocol)
        return command;
    if (command.size() < 3)
        return {};
    return static_cast<char>(Byte(command, 2) | 0x80) + command.substr(3);
}

// How many bytes the whole command takes, as far as is known yet (at least
// one more than it has while its length is not known).
std::size_t CommandLength(const std::string& command)
{
    const std::size_t nAddress = Byte(command, 0) == kPololuProtocol ? 2 : 0;
    const std::string compact = CompactForm(command);
    if (compact.empty())
        return command.size() + 1;
    if (Byte(compact, 0) == kSetTarget)
        return nAddress + 4;
    if (compact.size() < 2)
        return command.size() + 1;
    return nAddress + 3 + 2 * std::size_t(Byte(compact, 1));
}

bool IsDecoded(unsigned char command)
{
    return command == kSetTarget || command == kSetMultipleTargets;
}

std::string Hex(unsigned char byte)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", byte);
    return text;
}

}  // namespace

CMaestroDecoder::CMaestroDecoder(const std::array<int, 6>& channels, std::optional<int> nDevice)
    : m_channels(channels)
    , m_nDevice(nDevice)
{
}

void CMaestroDecoder::Feed(const char* pData, std::size_t nCount)
{
    for (std::size_t i = 0; i < nCount; ++i)
        FeedByte(pData[i]);
}

void CMaestroDecoder::FeedByte(char c)
{
    const std::uint64_t offset = m_nOffset++;
    const auto byte = static_cast<unsigned char>(c);
    const bool bCommandByte = (byte & 0x80) != 0;

    if (m_strCommand.empty()) {
        if (bCommandByte)
            StartCommand(offset, byte);
        else if (!m_bSkipping)
            AddStray(offset, c);
        return;
    }

    if (bCommandByte) {
        AddError(decodeError::Kind::MalformedCommand, m_nCommandOffset,
                 "command \"" + EscapeBytes(m_strCommand) + "\" cut off by " + Hex(byte));
        BreakPose();
        m_strCommand.clear();
        StartCommand(offset, byte);
        return;
    }

    m_strCommand += c;
    // The Pololu protocol's inner command is known with its third byte.
    if (Byte(m_strCommand, 0) == kPololuProtocol && m_strCommand.size() == 3 && !IsDecoded(byte | 0x80)) {
        AddError(decodeError::Kind::MalformedCommand, m_nCommandOffset,
                 "command " + Hex(byte | 0x80) + " (Pololu protocol) sets no target");
        BreakPose();
        m_strCommand.clear();
        m_bSkipping = true;
        return;
    }
    if (m_strCommand.size() == CommandLength(m_strCommand)) {
        CommandComplete(offset + 1);
        m_strCommand.clear();
    }
}

void CMaestroDecoder::StartCommand(std::uint64_t offset, unsigned char byte)
{
    FlushStray();
    m_bSkipping = false;
    if (byte != kPololuProtocol && !IsDecoded(byte)) {
        AddError(decodeError::Kind::MalformedCommand, offset, "command " + Hex(byte) + " sets no target");
        BreakPose();
        m_bSkipping = true;
        return;
    }
    m_strCommand = static_cast<char>(byte);
    m_nCommandOffset = offset;
}

void CMaestroDecoder::CommandComplete(std::uint64_t nEnd)
{
    if (Byte(m_strCommand, 0) == kPololuProtocol && m_nDevice && Byte(m_strCommand, 1) != *m_nDevice) {
        char text[96];
        std::snprintf(text, sizeof text, "command for device %d, this controller is device %d", Byte(m_strCommand, 1),
                      *m_nDevice);
        AddError(decodeError::Kind::OtherDevice, m_nCommandOffset, text);
        return;
    }
    const std::string compact = CompactForm(m_strCommand);
    if (Byte(compact, 0) == kSetTarget) {
        Target(m_nCommandOffset, nEnd, Byte(compact, 1), Byte(compact, 2) | Byte(compact, 3) << 7);
        return;
    }
    const int nCount = Byte(compact, 1);
    const int nFirst = Byte(compact, 2);
    if (nCount == 0 || nFirst + nCount > kChannels) {
        char text[96];
        std::snprintf(text, sizeof text, "Set Multiple Targets for %d channels from channel %d", nCount, nFirst);
        AddError(decodeError::Kind::MalformedCommand, m_nCommandOffset, text);
        BreakPose();
        return;
    }
    for (int i = 0; i < nCount; ++i) {
        const std::size_t at = 3 + 2 * std::size_t(i);
        Target(m_nCommandOffset, nEnd, nFirst + i, Byte(compact, at) | Byte(compact, at + 1) << 7);
    }
}

void CMaestroDecoder::Target(std::uint64_t offset, std::uint64_t nEnd, int nChannel, int nTarget)
{
    const auto found = std::find(m_channels.begin(), m_channels.end(), nChannel);
    if (found == m_channels.end()) {
        char text[64];
        std::snprintf(text, sizeof text, "channel %d drives none of the six servos", nChannel);
        AddError(decodeError::Kind::UnknownChannel, offset, text);
        BreakPose();
        return;
    }
    const int nServo = static_cast<int>(found - m_channels.begin());
    if (nTarget < 500 * 4 || nTarget > 2500 * 4) {
        AddError(decodeError::Kind::ValueOutOfRange, offset,
                 "servo " + std::to_string(nServo) + " target " + FormatValue(nTarget) + " µs outside 500..2500 µs");
    }
    ServoCommand(offset, nEnd, nServo, nTarget);
}

void CMaestroDecoder::Flush()
{
    FlushStray();
    if (!m_strCommand.empty()) {
        CommandCutOff(m_nCommandOffset, m_strCommand);
        m_strCommand.clear();
    }
    m_bSkipping = false;
    EndPose();
}

std::string CMaestroDecoder::FormatValue(int nValue) const
{
    char text[24];
    std::snprintf(text, sizeof text, "%d.%02d", nValue / 4, nValue % 4 * 25);
    return text;
}
