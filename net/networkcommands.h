#pragma once

#include <string>

#include "link/linkwriter.h"
#include "model/motioncore.h"
#include "net/commandline.h"

class CSerialCom;
class INetworkHost;

// What one client of the command connection has said so far.
struct clientState {
    bool bAuthed = false;
    bool bWatch = false;
    bool bQuit = false;        // QUIT: close once the reply is out
    bool bFailedAuth = false;  // a wrong token: close after a short delay
};

// Runs the commands of the command connection against the motion core and
// the link, and words the replies: "OK ..." or "ERR <reason>", in English,
// since scripts read them.
//
// Threads: the network's thread; everything it calls may be called from any
// thread and never waits for the user-interface thread.
class CNetworkCommands {
public:
    // link and host may be null (no line, no window).
    CNetworkCommands(CMotionCore& core, CSerialCom* pLink, INetworkHost* pHost);

    void SetTokenHash(const std::string& tokenHash) { m_strTokenHash = tokenHash; }
    const std::string& TokenHash() const { return m_strTokenHash; }

    // The reply line, without its line end; empty for an empty line.
    std::string Run(const commandLine& command, clientState& client, unsigned nClients);

    // The line pushed to watchers for a pose batch written to the machine.
    std::string WatchLine(const writtenPose& written) const;

    // The reply to a move: "OK <verb>" or "ERR <reason>".
    static std::string MoveReply(const char* verb, const moveOutcome& outcome);

private:
    std::string PoseReply() const;
    std::string StatusReply(unsigned nClients) const;
    std::string RangeReply() const;

    CMotionCore& m_core;
    CSerialCom* m_pLink;
    INetworkHost* m_pHost;
    std::string m_strTokenHash;
};

// A number as replies show it: fixed, with the given decimals, no locale.
std::string FixedText(float value, int decimals);
