/*
 * Polls two joysticks on a thread of its own and turns each reading into commands for the main
 * view. The constructor loads the settings and starts the loop; each turn waits until polling is
 * resumed, reads both devices, runs their commands and sleeps for a period that depends on whether
 * a device answered. The mutex guards the resume flag and pairs with the wake-ups, but is not held
 * during a pass. Destruction clears the run flag, wakes the thread and joins it before saving the
 * settings.
 */
#include "input/joystick.h"

#include <chrono>
#include <cerrno>
#include <cmath>

#include <sys/resource.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QThread>

#include "config/inifile.h"
#include "input/inputtarget.h"
#include "model/motioncore.h"

CJoystick* theJoystick = nullptr;
std::atomic<bool> theJoystickRun{false};
std::atomic<bool> theJoystickActive{false};
std::atomic<int> theJoystickPeriod{0};

namespace {

// Positions inside this band (inclusive) give no command.
constexpr unsigned int kDeadZoneLow = 29696;
constexpr unsigned int kDeadZoneHigh = 35840;
// Below normal, by the smallest step: the window goes first, and the
// joystick still answers within its period on a busy machine.
constexpr int kNiceIncrement = 1;

void LowerThreadPriority()
{
    // On Linux the nice value belongs to the thread, so passing the thread id leaves the other
    // threads at their priority.
    const pid_t tid = ::gettid();
    // getpriority may return -1 as a valid nice value, so only errno, cleared beforehand, tells a
    // failure; the priority is then left alone.
    errno = 0;
    const int current = ::getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
    if (errno == 0)
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), current + kNiceIncrement);
}

}  // namespace

CJoystick::CJoystick(std::unique_ptr<IJoystickDevices> pDevices, std::function<IInputTarget*()> findView)
    : m_pDevices(std::move(pDevices)), m_findView(std::move(findView))
{
    theJoystick = this;
    if (theIniFile) {
        m_translationFactor = theIniFile->GetFloat("joystick", "translationfactor");
        m_rotationFactor = theIniFile->GetFloat("joystick", "rotationfactor");
        m_sleepTime = theIniFile->GetInt("joystick", "sleeptime");
        m_suspendTime = theIniFile->GetInt("joystick", "suspendtime");
    }
    m_lastFailedId = -1;
    // Must be set before StartPolling, which returns at once while it is false.
    theJoystickRun = true;
    StartPolling();
}

CJoystick::~CJoystick()
{
    if (theJoystickRun) {
        {
            // Changing the flag under the mutex keeps the change from falling between the loop's
            // test and its wait, where the notification would be lost.
            std::lock_guard<std::mutex> lock(m_mutex);
            theJoystickRun = false;
        }
        m_wake.notify_all();
    }
    if (m_pThread) {
        WaitForThreadEnd();
        m_pThread->join();
        m_pThread.reset();
    }
    theJoystickActive = false;
    if (theIniFile) {
        theIniFile->SetFloat("joystick", "translationfactor", m_translationFactor, true);
        theIniFile->SetFloat("joystick", "rotationfactor", m_rotationFactor, true);
        theIniFile->SetInt("joystick", "sleeptime", m_sleepTime, true);
    }
    if (theJoystick == this)
        theJoystick = nullptr;
}

void CJoystick::WaitForThreadEnd()
{
    // The thread may be waiting in ExecuteAndRelease for this very thread:
    // keep answering queued calls until it has ended. User input waits, so
    // nothing new starts meanwhile.
    QCoreApplication* app = QCoreApplication::instance();
    const bool bUserInterfaceThread = app && QThread::currentThread() == app->thread();
    while (!m_bThreadEnded) {
        if (bUserInterfaceThread)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (!m_bThreadEnded)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void CJoystick::StartPolling()
{
    if (!theJoystickRun)
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bResumed = true;
    }
    if (!m_pThread)
        m_pThread = std::make_unique<std::thread>([this] { PollingLoop(); });
    else
        m_wake.notify_all();
    theJoystickActive = true;
}

// Does not wait for a pass in progress, so commands may still arrive after the return; the thread
// parks when it next reaches the top of its loop.
void CJoystick::SuspendPolling()
{
    if (!m_pThread || !theJoystickActive)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bResumed = false;
    theJoystickActive = false;
}

void CJoystick::PollingLoop()
{
    LowerThreadPriority();
    std::unique_lock<std::mutex> lock(m_mutex);
    while (theJoystickRun) {
        m_wake.wait(lock, [this] { return m_bResumed || !theJoystickRun; });
        if (!theJoystickRun)
            break;
        // A command blocks until the user-interface thread has handled the key release, and that
        // thread takes this mutex in StartPolling and SuspendPolling; holding it here could
        // deadlock both.
        lock.unlock();
        PollJoysticks();
        lock.lock();
        // An alertable sleep: the end of the program cuts it short.
        const int period = theJoystickPeriod.load();
        // Only the end of the run cuts this sleep short, a resume does not. With a period of 0 the
        // loop goes straight on.
        if (period > 0)
            m_wake.wait_for(lock, std::chrono::milliseconds(period), [] { return !theJoystickRun; });
    }
    lock.unlock();
    m_pDevices->Close();
    m_bThreadEnded = true;
}

void CJoystick::PollJoysticks()
{
    ++m_nPassesStarted;
    // Asked for its side effect: the service takes the devices' new state
    // and notices devices plugged in or pulled out.
    m_pDevices->NumDevices();
    for (int n = 0; n <= 1; ++n) {
        joystickReading reading;
        joystickCaps caps;
        if (!m_pDevices->Read(n, reading, caps)) {
            // Both failing one after the other: nothing answers.
            if (m_lastFailedId == 1 - n)
                theJoystickPeriod = m_suspendTime.load();
            // Stored after the test above, which needs the previous failure. At the start joystick
            // 0 fails (-1 is not 1) and stores 0; then joystick 1 fails, 0 equals 1 - 1, and the
            // suspend time applies. Had joystick 0 answered, the value would be -1 and the
            // shorter-lived failure of joystick 1 would leave the sleep time in force.
            m_lastFailedId = n;
        } else {
            theJoystickPeriod = m_sleepTime.load();
            ProcessJoystick(reading, caps);
            m_lastFailedId = -1;
        }
    }
    ++m_nPassesEnded;
}

// Only the distance from the centre counts, so both directions give the same factor. With speed 1,
// position 49152 is 16384 away and gives e^0.5 - 1, about 0.65.
float CJoystick::StepFactor(unsigned int nPosition, float fSpeed)
{
    const float d = std::fabs(static_cast<float>(nPosition) - 32768.0f);
    return std::exp(d * fSpeed / 32768.0f) - 1.0f;
}

void CJoystick::Execute(IInputTarget* pView, int nCommand, float fFactor)
{
    if (pView)
        pView->ExecuteAndRelease(nCommand, fFactor);
}

void CJoystick::ProcessJoystick(const joystickReading& reading, const joystickCaps& caps)
{
    IInputTarget* pView = m_findView ? m_findView() : nullptr;
    const float fTranslation = m_translationFactor.load();
    const float fRotation = m_rotationFactor.load();
    const unsigned int x = reading.nX;
    const unsigned int y = reading.nY;

    if (reading.nButtonsPressed == 0) {
        // The axes are tested separately, so a diagonal push runs two commands, one after the
        // other.
        if (x < kDeadZoneLow)
            Execute(pView, ID_MOVE_LEFT, StepFactor(x, fTranslation));
        if (x > kDeadZoneHigh)
            Execute(pView, ID_MOVE_RIGHT, StepFactor(x, fTranslation));
        if (y > kDeadZoneHigh)
            Execute(pView, ID_MOVE_FORWARD, StepFactor(y, fTranslation));
        if (y < kDeadZoneLow)
            Execute(pView, ID_MOVE_BACKWARD, StepFactor(y, fTranslation));
    } else if (reading.nButtonsPressed == 1) {
        switch (reading.nButtons) {
        case 1:
            if (x < kDeadZoneLow)
                Execute(pView, ID_ROTATE_Z_LEFT, StepFactor(x, fRotation));
            if (x > kDeadZoneHigh)
                Execute(pView, ID_ROTATE_Z_RIGHT, StepFactor(x, fRotation));
            if (y > kDeadZoneHigh)
                Execute(pView, ID_ROTATE_X_FORWARD, StepFactor(y, fRotation));
            if (y < kDeadZoneLow)
                Execute(pView, ID_ROTATE_X_BACK, StepFactor(y, fRotation));
            break;
        case 2:
            Execute(pView, ID_MOVE_CENTER, 1.0f);
            break;
        case 4:
            Execute(pView, ID_RECORD_RECORD, 1.0f);
            break;
        case 8:
            // Without a view IsRecording is not called, and Execute drops the command.
            Execute(pView, pView && pView->IsRecording() ? ID_RECORD_STOP : ID_RECORD_PLAY, 1.0f);
            break;
        default:
            break;
        }
    }

    if (caps.bHasPov && caps.bPov4Dir) {
        // The speeds themselves, not the exponential factor.
        switch (reading.nPov) {
        case 0:     Execute(pView, ID_MOVE_UP, fTranslation); break;
        case 9000:  Execute(pView, ID_ROTATE_Y_LEFT, fRotation); break;
        case 18000: Execute(pView, ID_MOVE_DOWN, fTranslation); break;
        case 27000: Execute(pView, ID_ROTATE_Y_RIGHT, fRotation); break;
        default:    break;
        }
    } else if (!caps.bHasPov) {
        const unsigned int mask = reading.nButtons;
        const unsigned int count = reading.nButtonsPressed;
        // The mask adds up the held buttons: 11 is 1 + 2 + 8, so buttons 1, 2 and 4. With two or
        // more held, the stick and single-button commands above are skipped, so a combination runs
        // alone.
        if (count == 2 && mask == 3)
            Execute(pView, ID_ROTATE_Y_RIGHT, fRotation);
        else if (count == 3 && mask == 7)
            Execute(pView, ID_MOVE_DOWN, fTranslation);
        else if (count == 3 && mask == 11)
            Execute(pView, ID_ROTATE_Y_LEFT, fRotation);
        else if (count == 4 && mask == 15)
            Execute(pView, ID_MOVE_UP, fTranslation);
    }
}
