#include "recorder/recorder.h"

#include <climits>
#include <mutex>
#include <string>

#include "model/motioncore.h"
#include "model/plattform.h"
#include "recorder/playbackhost.h"
#include "recorder/script.h"

namespace {

// Milliseconds since start; a recording longer than 24 days keeps the
// largest time instead of overflowing.
int ElapsedMilliseconds(std::chrono::steady_clock::time_point start)
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start).count();
    return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

// Marks the recorder busy for one command, so a command that arrives from a
// nested event loop meanwhile is ignored.
class CBusy {
public:
    explicit CBusy(bool& bBusy) : m_bBusy(bBusy) { m_bBusy = true; }
    ~CBusy() { m_bBusy = false; }
    CBusy(const CBusy&) = delete;
    CBusy& operator=(const CBusy&) = delete;

private:
    bool& m_bBusy;
};

}  // namespace

bool RecorderIdle()
{
    return theScript.load() == nullptr;
}

bool RecorderCommandEnabled(int nCommand)
{
    switch (nCommand) {
    case ID_RECORD_RECORD:
    case ID_RECORD_PLAY:
        return RecorderIdle();
    case ID_RECORD_STOP:
        return !RecorderIdle();
    default:
        return false;
    }
}

CRecorder::CRecorder(IPlaybackHost& host, CMotionCore& core) : m_host(host), m_core(core) {}

CRecorder::~CRecorder()
{
    CBusy busy(m_bBusy);
    if (CScript* script = m_pScript.get()) {
        m_bRecording.store(false);
        if (script->IsPlayback())
            script->StopPlayback();
        else
            script->DropRecording();
        m_pScript.reset();
    }
}

void CRecorder::Command(int nCommand)
{
    if (m_bBusy)
        return;
    CBusy busy(m_bBusy);
    switch (nCommand) {
    case ID_RECORD_RECORD: Record(); break;
    case ID_RECORD_PLAY:   Play(); break;
    case ID_RECORD_STOP:   Stop(); break;
    default: break;
    }
}

void CRecorder::Record()
{
    if (!RecorderIdle())
        return;
    m_pScript = std::make_unique<CScript>(kScriptFileName, false);
    SetRecording(true);
}

void CRecorder::Play()
{
    if (!RecorderIdle() || m_core.RefuseStart())
        return;
    m_pScript = std::make_unique<CScript>(kScriptFileName, true, &m_host, &m_core);
}

void CRecorder::Stop()
{
    CScript* script = m_pScript.get();
    if (!script)
        return;
    if (m_bRecording.load() && script->KeepsOldFile()) {
        m_bRecording.store(false);
        ShowStatus(("Aufnahme beendet: nichts aufgenommen, " + script->GetScriptFile() + " bleibt unverändert").c_str());
    }
    SetRecording(false);
    script->StopPlayback();
    m_pScript.reset();
}

void CRecorder::OnPlaybackEnded()
{
    if (m_bBusy)
        return;  // a Stop is under way and destroys the script itself
    CScript* script = m_pScript.get();
    if (!script || !script->IsPlayback() || !script->PlaybackFinished())
        return;
    CBusy busy(m_bBusy);
    script->StopPlayback();  // only joins: the thread has nothing left to do
    m_pScript.reset();
}

void CRecorder::SetRecording(bool bOn)
{
    if (!m_bRecording.load() && bOn) {
        m_recordStart.store(std::chrono::steady_clock::now());
        ShowStatus("Aufnahme gestartet");
    }
    if (m_bRecording.load() && !bOn)
        ShowStatus("Aufnahme beendet");
    m_bRecording.store(bOn);
}

bool CRecorder::RecordPose()
{
    if (!m_bRecording.load())
        return false;
    std::lock_guard<std::mutex> lock(ScriptLock());
    CScript* script = theScript.load();
    if (!script)
        return false;
    const int t = ElapsedMilliseconds(m_recordStart.load());
    if (thePlattform) {
        Vector3 position;
        Vector3 orientation;  // A, B, C
        thePlattform->GetPosition(position);
        thePlattform->GetOrientation(orientation);
        script->AddPart(position.x, position.y, position.z, orientation.y, orientation.x, orientation.z, t);
    }
    return true;
}

void CRecorder::ShowStatus(const char* text)
{
    m_core.ShowStatus(text);
}
