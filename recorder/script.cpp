#include "recorder/script.h"

#include <charconv>
#include <chrono>
#include <cstdint>
#include <system_error>

#include <sys/stat.h>

#include "config/inifile.h"
#include "model/motioncore.h"
#include "recorder/playbackhost.h"
#include "recorder/scriptfile.h"
#include "recorder/scriptsteps.h"

std::atomic<CScript*> theScript{nullptr};

namespace {

using Clock = std::chrono::steady_clock;

// The playback's own state; there is at most one playback at a time.
Clock::time_point thePlaybackStart;
std::atomic<bool> thePlaying{false};
std::uint32_t theNextPartTime = 0;  // used by the playback thread only

std::atomic<int> theInstances{0};

// Stands in when a playback runs without a host: nothing is shown, nothing
// waits for a user-interface thread.
class CNoHost : public IPlaybackHost {
public:
    void AfterStep() override {}
    void ShowStatus(const std::string&) override {}
    void PlaybackEnded() override {}
    void WaitForWorker(const std::function<bool()>& finished) override
    {
        while (!finished())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
};

CNoHost theNoHost;

std::string ProgressText(Clock::duration elapsed)
{
    // Whole milliseconds, as the status line has always shown them, and a
    // '.' whatever the user's locale.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
    char number[32];
    const auto result = std::to_chars(number, number + sizeof number, static_cast<double>(ms) / 1000.0,
                                      std::chars_format::fixed, 3);
    return "Wiedergabe gestartet " + std::string(number, result.ptr) + "s";
}

// The configuration as it stood before the store was switched to the script.
struct storeSnapshot {
    std::vector<std::string> sections;
    std::vector<CIniFile::key> keys;
};

storeSnapshot TakeSnapshot(const CIniFile& ini)
{
    return {ini.Sections(), ini.Keys()};
}

void SwitchToScript(CIniFile& ini, const std::string& strScriptFile)
{
    ini.WriteFile();
    ini.SetFileName(strScriptFile);
    ini.Clear();
}

// Switches the store back and reads the configuration again. Without a file
// name there is nothing to read, and a read that fails would leave the
// program on an empty store (written over "Kelmarind.ini" at exit): in both
// cases the configuration from before the switch is put back instead.
void SwitchBack(CIniFile& ini, const std::string& strConfigFile, const storeSnapshot& snapshot)
{
    ini.Clear();
    ini.SetFileName(strConfigFile);
    if (!strConfigFile.empty() && ini.ReadFile())
        return;
    ini.Clear();
    for (std::size_t s = 0; s < snapshot.sections.size(); ++s) {
        const CIniFile::key& entries = snapshot.keys[s];
        for (std::size_t j = 0; j < entries.name.size(); ++j) {
            ini.SetString(snapshot.sections[s], entries.name[j], entries.value[j], true);
            ini.SetComment(snapshot.sections[s], entries.name[j], entries.comment[j]);
        }
    }
}

}  // namespace

std::mutex& ScriptLock()
{
    static std::mutex lock;
    return lock;
}

CScript::CScript(const std::string& strScriptFile, bool bPlayback, IPlaybackHost* pHost, CMotionCore* pCore)
    : m_strScriptFile(strScriptFile),
      m_bPlayback(bPlayback),
      m_pHost(pHost ? pHost : &theNoHost),
      m_pCore(pCore)
{
    ++theInstances;
    {
        std::lock_guard<std::mutex> lock(ScriptLock());
        theScript.store(this);
    }
    if (m_bPlayback) {
        LoadScript();
        StartPlayback();
    }
}

CScript::~CScript()
{
    if (m_bPlayback)
        StopPlayback();
    else if (!m_bDropped)
        SaveScript();
    {
        std::lock_guard<std::mutex> lock(ScriptLock());
        CScript* self = this;
        theScript.compare_exchange_strong(self, nullptr);
    }
    --theInstances;
}

int CScript::Instances()
{
    return theInstances.load();
}

void CScript::AddPart(float x, float y, float z, float rx, float ry, float rz, int starttime)
{
    if (m_bPlayback)
        return;
    scriptPartForHexapod part;
    part.x = x;
    part.y = y;
    part.z = z;
    part.rx = rx;
    part.ry = ry;
    part.rz = rz;
    part.starttime = starttime;
    std::lock_guard<std::mutex> lock(m_partsMutex);
    m_parts.push_back(part);
}

std::size_t CScript::PartCount() const
{
    std::lock_guard<std::mutex> lock(m_partsMutex);
    return m_parts.size();
}

std::vector<scriptPartForHexapod> CScript::GetParts() const
{
    std::lock_guard<std::mutex> lock(m_partsMutex);
    return {m_parts.begin(), m_parts.end()};
}

void CScript::DropRecording()
{
    if (m_bPlayback)
        return;
    m_bDropped = true;
    std::lock_guard<std::mutex> lock(m_partsMutex);
    m_parts.clear();
}

bool CScript::KeepsOldFile() const
{
    struct stat st;
    return PartCount() == 0 && ::stat(m_strScriptFile.c_str(), &st) == 0;
}

void CScript::SaveScript()
{
    if (KeepsOldFile())
        return;
    std::deque<scriptPartForHexapod> parts;
    {
        std::lock_guard<std::mutex> lock(m_partsMutex);
        parts.swap(m_parts);
    }
    if (!theIniFile)
        return;
    CIniFile& ini = *theIniFile;
    const std::string strConfigFile = ini.GetFileName();
    const storeSnapshot snapshot = TakeSnapshot(ini);
    SwitchToScript(ini, m_strScriptFile);
    WriteScriptParts(ini, parts);
    ini.WriteFile();
    SwitchBack(ini, strConfigFile, snapshot);
}

void CScript::LoadScript()
{
    if (!theIniFile)
        return;
    CIniFile& ini = *theIniFile;
    const std::string strConfigFile = ini.GetFileName();
    const storeSnapshot snapshot = TakeSnapshot(ini);
    SwitchToScript(ini, m_strScriptFile);
    std::deque<scriptPartForHexapod> parts;
    if (ini.ReadFile([this] { return m_pHost->EndRequested(); }))
        ReadScriptParts(ini, parts);
    SwitchBack(ini, strConfigFile, snapshot);

    std::lock_guard<std::mutex> lock(m_partsMutex);
    m_parts.insert(m_parts.end(), parts.begin(), parts.end());
}

void CScript::StartPlayback()
{
    thePlaybackStart = Clock::now();
    theNextPartTime = 0;
    thePlaying.store(true);
    try {
        m_pThread = std::make_unique<std::thread>(&CScript::PlaybackThread, this);
    } catch (const std::system_error&) {
        // No thread to be had: the playback stays empty until Stop.
        thePlaying.store(false);
        m_bThreadDone.store(true);
    }
}

void CScript::StopPlayback()
{
    if (!m_pThread)
        return;
    {
        std::lock_guard<std::mutex> lock(m_waitMutex);
        thePlaying.store(false);
    }
    m_wake.notify_all();
    // The thread may be waiting for this very thread (a key release, a status
    // text, a message box): joining at once could deadlock.
    m_pHost->WaitForWorker([this] { return m_bThreadDone.load(); });
    m_pThread->join();
    m_pThread.reset();
}

Clock::time_point CScript::PlaybackStart() const
{
    return thePlaybackStart;
}

bool CScript::PlaybackFinished() const
{
    return m_bFinished.load();
}

void CScript::PlaybackThread()
{
    while (thePlaying.load()) {
        PlayNextPart();
        std::unique_lock<std::mutex> lock(m_waitMutex);
        const Clock::time_point due = thePlaybackStart + std::chrono::milliseconds(theNextPartTime);
        m_wake.wait_until(lock, due, [] { return !thePlaying.load(); });
    }
    if (m_bFinished.load())
        m_pHost->PlaybackEnded();
    m_bThreadDone.store(true);
}

void CScript::EndByStop(CMotionCore& core)
{
    // Whoever stopped (the window, the keypad, the network), the playback is
    // over: a release must not bring the rest of the script back.
    m_bFinished.store(true);
    thePlaying.store(false);
    core.NoteStopEndedPlayback();
}

void CScript::PlayNextPart()
{
    scriptPartForHexapod part;
    {
        std::unique_lock<std::mutex> lock(m_partsMutex);
        if (m_parts.empty()) {
            lock.unlock();
            m_bFinished.store(true);
            thePlaying.store(false);
            m_pHost->ShowStatus("Wiedergabe beendet");
            return;
        }
        part = m_parts.front();
        m_parts.pop_front();
        // A next part without the no-wait bit sets the time to wait for; with
        // it the time stays, which has passed already, so none follows.
        if (!m_parts.empty() && !(m_parts.front().movement_type & SCRIPT_NO_WAIT))
            theNextPartTime = DueTime(m_parts.front());
    }
    if (IsSkipped(part))
        return;

    const unsigned int count = StepCount(part);
    for (unsigned int i = 0; i < count; ++i) {
        if (!thePlaying.load())
            return;  // stopped: no further step and no progress text
        if (CMotionCore* core = m_pCore ? m_pCore : theMotionCore) {
            ExecuteStep(StepOfPart(part, i, count), *core);
            if (core->IsStopped()) {
                EndByStop(*core);
                return;
            }
        }
        m_pHost->AfterStep();
    }
    if (!thePlaying.load())
        return;
    m_pHost->ShowStatus(ProgressText(Clock::now() - thePlaybackStart));
}
