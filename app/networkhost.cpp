#include "app/networkhost.h"

#include "input/joystick.h"
#include "model/motioncore.h"
#include "recorder/recorder.h"

namespace {

constexpr int kMoversWatchMs = 250;

}  // namespace

CAppNetworkHost::CAppNetworkHost(const CRecorder* pRecorder) : m_pRecorder(pRecorder)
{
    m_watch.setInterval(kMoversWatchMs);
    connect(&m_watch, &QTimer::timeout, this, [this] { LookAtMovers(); });
    m_watch.start();
    LookAtMovers();
}

void CAppNetworkHost::RecorderCommand(int nCommand)
{
    // The recorder belongs to the window; the reply does not wait for it.
    QMetaObject::invokeMethod(this, [nCommand] { ExecuteCommand(nCommand, 1.0f); }, Qt::QueuedConnection);
}

std::string CAppNetworkHost::ActiveMovers() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_strMovers;
}

void CAppNetworkHost::LookAtMovers()
{
    std::string movers;
    auto add = [&movers](const char* name) { movers += (movers.empty() ? "" : ",") + std::string(name); };
    const bool bRecording = m_pRecorder && m_pRecorder->IsRecording();
    if (!RecorderIdle() && !bRecording)
        add("playback");
    if (bRecording)
        add("recording");
    if (theJoystickActive.load())
        add("joystick");
    std::lock_guard<std::mutex> lock(m_mutex);
    m_strMovers = movers;
}
