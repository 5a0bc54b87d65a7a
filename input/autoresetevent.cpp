/*
 * A flag under a mutex, with a condition variable to wake waiters, makes a signal that the first
 * wait to see it uses up.
 */
#include "input/autoresetevent.h"

CAutoResetEvent theKeyCaptureEvent;

void CAutoResetEvent::SetEvent()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bSignalled = true;
    }
    m_condition.notify_one();
}

void CAutoResetEvent::ResetEvent()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bSignalled = false;
}

void CAutoResetEvent::Wait()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The flag is tested before blocking and after each wake, so spurious wakes do not pass.
    m_condition.wait(lock, [this] { return m_bSignalled; });
    m_bSignalled = false;
}

bool CAutoResetEvent::WaitFor(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_condition.wait_for(lock, timeout, [this] { return m_bSignalled; }))
        return false;
    m_bSignalled = false;
    return true;
}
