#pragma once

#include <mutex>
#include <string>

#include <QObject>
#include <QTimer>

#include "net/networkhost.h"

class CRecorder;

// The window's side of the network: recorder commands handed to the
// user-interface thread, and which movers are at work, looked at there a
// few times a second so the network's thread never touches the recorder.
//
// Threads: RecorderCommand and ActiveMovers from the network's thread;
// everything else on the user-interface thread.
class CAppNetworkHost : public QObject, public INetworkHost {
public:
    explicit CAppNetworkHost(const CRecorder* pRecorder);

    void RecorderCommand(int nCommand) override;
    std::string ActiveMovers() const override;

private:
    void LookAtMovers();

    const CRecorder* m_pRecorder;
    QTimer m_watch;
    mutable std::mutex m_mutex;  // guards m_strMovers
    std::string m_strMovers;
};
