#include "net/networkcommands.h"

#include <charconv>

#include "link/serialcom.h"
#include "link/servocommands.h"
#include "model/motionlimits.h"
#include "model/plattform.h"
#include "model/posemath.h"
#include "model/servo.h"
#include "model/workspace.h"
#include "net/networkhost.h"
#include "net/networksettings.h"

namespace {

constexpr const char* kAxisNames[6] = {"x", "y", "z", "A", "B", "C"};
// The room per axis is found in steps of this many cm (or degrees), as
// the workspace panel finds it.
constexpr float kRangeStep = 0.25f;

// Angles from -180 to 180, as RANGE? and the plots count them: a turn of
// -9 degrees reads -9, not 351.
std::string PoseText(const Pose& pose)
{
    const float values[6] = {pose.position.x, pose.position.y, pose.position.z,
                             SignedAngle(pose.orientation.x), SignedAngle(pose.orientation.y),
                             SignedAngle(pose.orientation.z)};
    std::string text;
    for (int a = 0; a < 6; ++a) {
        if (a > 0)
            text += ' ';
        text += std::string(kAxisNames[a]) + "=" + FixedText(values[a], 3);
    }
    return text;
}

std::string ServoValuesText(const std::array<int, 6>& values)
{
    std::string text = "servos=";
    for (std::size_t i = 0; i < values.size(); ++i)
        text += (i > 0 ? "," : "") + std::to_string(values[i]);
    return text;
}

}  // namespace

std::string FixedText(float value, int decimals)
{
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value + 0.0f,
                                            std::chars_format::fixed, decimals);
    if (error != std::errc())
        return "nan";
    std::string text(buffer, end);
    // A value that rounds to zero is zero, whichever side it came from: an
    // angle just below 360 reads 0.000, not -0.000.
    if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos)
        text.erase(0, 1);
    return text;
}

CNetworkCommands::CNetworkCommands(CMotionCore& core, CSerialCom* pLink, INetworkHost* pHost)
    : m_core(core), m_pLink(pLink), m_pHost(pHost)
{
}

std::string CNetworkCommands::MoveReply(const char* verb, const moveOutcome& outcome)
{
    switch (outcome.result) {
    case moveOutcome::Result::Sent:        return std::string("OK ") + verb;
    case moveOutcome::Result::Stopped:     return "ERR stopped";
    case moveOutcome::Result::NotFinite:   return "ERR pose not finite";
    case moveOutcome::Result::OutOfBounds: return std::string("ERR axis ") + kAxisNames[outcome.nAxis] + " out of range";
    case moveOutcome::Result::Unreachable: return "ERR unreachable servo " + std::to_string(outcome.nServo);
    case moveOutcome::Result::NotSent:     return "ERR link closed";
    }
    return "ERR link closed";
}

std::string CNetworkCommands::Run(const commandLine& command, clientState& client, unsigned nClients)
{
    if (!command.strError.empty())
        return "ERR " + command.strError;
    if (command.verb == commandVerb::None)
        return {};
    const bool bTokenSet = !m_strTokenHash.empty();
    if (command.verb == commandVerb::Auth) {
        if (!bTokenSet || TokenMatches(m_strTokenHash, command.strToken.data(), command.strToken.size())) {
            client.bAuthed = true;
            return "OK AUTH";
        }
        client.bFailedAuth = true;
        return "ERR bad token";
    }
    if (command.verb == commandVerb::Quit) {
        client.bQuit = true;
        return "OK BYE";
    }
    if (bTokenSet && !client.bAuthed)
        return "ERR auth required";

    const char* verb = VerbName(command.verb);
    const auto& n = command.numbers;
    switch (command.verb) {
    case commandVerb::Move:
        return MoveReply(verb, m_core.MoveToPose({{n[0], n[1], n[2]}, {n[3], n[4], n[5]}}));
    case commandVerb::MoveRel:
        return MoveReply(verb, m_core.MoveByPose({{n[0], n[1], n[2]}, {n[3], n[4], n[5]}}));
    case commandVerb::Home:
        return MoveReply(verb, m_core.MoveCommand(ID_MOVE_CENTER, 1.0f));
    case commandVerb::PoseQuery:
        return PoseReply();
    case commandVerb::Stop:
        m_core.EmergencyStop();
        return "OK STOP";
    case commandVerb::Release:
        m_core.Release();
        return "OK RELEASE";
    case commandVerb::Play:
    case commandVerb::Record:
    case commandVerb::StopRec:
        if (!m_pHost)
            return "ERR no recorder";
        m_pHost->RecorderCommand(command.verb == commandVerb::Play     ? ID_RECORD_PLAY
                                 : command.verb == commandVerb::Record ? ID_RECORD_RECORD
                                                                       : ID_RECORD_STOP);
        return std::string("OK ") + verb;
    case commandVerb::StatusQuery:
        return StatusReply(nClients);
    case commandVerb::RangeQuery:
        return RangeReply();
    case commandVerb::Watch:
        client.bWatch = command.bOn;
        return command.bOn ? "OK WATCH ON" : "OK WATCH OFF";
    default:
        return "ERR unknown command";
    }
}

std::string CNetworkCommands::PoseReply() const
{
    struct poseNow {
        bool bPlattform = false;
        Pose pose;
        int nFailed = 0;
        std::array<int, 6> values{};
    };
    const poseNow now = m_core.Read([] {
        poseNow read;
        if (!thePlattform)
            return read;
        read.bPlattform = true;
        read.pose = {thePlattform->GetPosition(), thePlattform->GetOrientation()};
        for (int number = 1; number <= 6; ++number) {
            const CServo* servo = FindServo(number);
            if ((!servo || !servo->m_bReachable) && read.nFailed == 0)
                read.nFailed = number;
            if (servo)
                read.values[static_cast<std::size_t>(number - 1)] = CommandValue(*servo);
        }
        return read;
    });
    if (!now.bPlattform)
        return "ERR no platform";
    std::string reply = "OK POSE " + PoseText(now.pose);
    reply += now.nFailed == 0 ? " reachable=1" : " reachable=0 failed=" + std::to_string(now.nFailed);
    return reply + " " + ServoValuesText(now.values);
}

std::string CNetworkCommands::StatusReply(unsigned nClients) const
{
    const linkStats stats = m_pLink ? m_pLink->LineStats() : linkStats{};
    std::string movers = m_pHost ? m_pHost->ActiveMovers() : std::string();
    if (nClients > 0)
        movers += std::string(movers.empty() ? "" : ",") + "network";
    return "OK STATUS link=" + std::string(stats.bOpen ? "open" : "closed")
           + " batches=" + std::to_string(stats.nBatchesPerSecond)
           + " lag=" + std::to_string(stats.nLagMs)
           + " replaced=" + std::to_string(stats.nReplaced)
           + " stop=" + (m_core.IsStopped() ? "1" : "0")
           + " refused=" + std::to_string(m_core.RefusedMoves())
           + " movers=" + (movers.empty() ? "none" : movers);
}

std::string CNetworkCommands::RangeReply() const
{
    hexapodGeometry geometry;
    Pose pose;
    const bool bPlattform = m_core.Read([&] {
        geometry = CaptureHexapodGeometry();
        if (!thePlattform)
            return false;
        pose = {thePlattform->GetPosition(), thePlattform->GetOrientation()};
        return true;
    });
    if (!bPlattform)
        return "ERR no platform";
    const workspaceRanges ranges = ComputeRanges(geometry, pose, kRangeStep, m_core.Limits());
    if (ranges.failedServo != 0)
        return "ERR unreachable servo " + std::to_string(ranges.failedServo);
    if (ranges.boundAxis >= 0)
        return std::string("ERR axis ") + kAxisNames[ranges.boundAxis] + " out of range";
    std::string reply = "OK RANGE";
    for (std::size_t a = 0; a < 6; ++a) {
        const int decimals = a < 3 ? 2 : 0;
        reply += std::string(" ") + kAxisNames[a] + "=" + FixedText(ranges.lo[a], decimals) + ","
                 + FixedText(ranges.hi[a], decimals);
    }
    // What ends each room, after the numbers so that they stay where they were.
    for (std::size_t a = 0; a < 6; ++a)
        reply += std::string(" ") + kAxisNames[a] + "_end=" + RangeEndName(ranges.loEnd[a]) + ","
                 + RangeEndName(ranges.hiEnd[a]);
    return reply;
}

std::string CNetworkCommands::WatchLine(const writtenPose& written) const
{
    std::string line = "SENT " + ServoValuesText(written.values);
    Pose pose;
    if (written.bWhole && m_core.HandedOverPose(written.nTag, pose))
        line += " " + PoseText(pose);
    return line;
}
