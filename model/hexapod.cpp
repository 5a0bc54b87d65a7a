#include "model/hexapod.h"

#include <string>

#include "config/inifile.h"
#include "config/messagebox.h"
#include "model/motioncore.h"
#include "model/plattform.h"
#include "model/servo.h"

namespace {

// A part joins and leaves the lists that every move and every snapshot walk,
// and a new servo's first angle renews the solution the others answer from:
// under the core's lock whenever a core exists. Without one (a tool, a test
// of the model alone) nothing else moves. A value a part refuses is told
// once the lock is free again: the box waits for the user, and the drawing
// takes the lock meanwhile.
template <typename Change>
void UnderCoreLock(Change&& change)
{
    CHeldMessages held;
    if (CMotionCore* core = theMotionCore)
        core->Edit(change);
    else
        change();
}

// The saved pose a servo cannot reach is where the platform begins, and
// nothing is sent until it has a pose all of them reach: said once at the
// start instead of leaving the user with a red servo and no word.
void TellUnreachableStart(int nServo)
{
    const std::string path = theIniFile->GetFileName();
    const std::string file = path.substr(path.find_last_of('/') + 1);
    ShowMessage(file + ", Abschnitt \"plattform\": Servo " + std::to_string(nServo)
                    + " kann die gespeicherte Pose nicht erreichen.\n\n"
                      "Die Plattform beginnt dort; gesendet wird erst eine Pose, die alle Servos erreichen "
                      "(zum Beispiel mit \"Plattform zentrieren (Ausgangsstellung)\").",
                MessageIcon::Warning, MessageButtons::Ok);
}

}  // namespace

CHexapod::CHexapod() = default;

CHexapod::~CHexapod()
{
    Destroy();
}

void CHexapod::Build()
{
    BuildPlattform();
    BuildServos();
}

void CHexapod::BuildPlattform()
{
    if (theIniFile && theIniFile->SectionExists("plattform"))
        UnderCoreLock([this] { m_pPlattform = std::make_unique<CPlattform>(); });
}

void CHexapod::BuildServos(const std::function<void(int)>& beforeServo)
{
    if (!theIniFile)
        return;
    for (int n = 1; n <= 6; ++n) {
        if (!theIniFile->SectionExists("servo" + std::to_string(n)))
            continue;
        if (beforeServo)
            beforeServo(n);
        UnderCoreLock([this] { m_servos.push_back(std::make_unique<CServo>()); });
    }
    // Each servo computed its angle for the start pose when it was made.
    int nUnreachable = 0;
    UnderCoreLock([&] {
        for (const std::unique_ptr<CServo>& servo : m_servos) {
            if (thePlattform && !servo->m_bReachable) {
                nUnreachable = servo->m_nNumber;
                break;
            }
        }
    });
    // Not under the lock: the box waits for the user, and the drawing meanwhile takes it.
    if (nUnreachable != 0)
        TellUnreachableStart(nUnreachable);
}

void CHexapod::Destroy()
{
    UnderCoreLock([this] {
        while (!m_servos.empty())
            m_servos.pop_back();
        m_pPlattform.reset();
    });
}

CHexapod& TheHexapod()
{
    // Never destroyed at exit: whatever still lives then stays as it is,
    // as the parts did before they had an owner.
    static CHexapod* const hexapod = new CHexapod;
    return *hexapod;
}

void CreateHexapod()
{
    TheHexapod().Build();
}

void DestroyHexapod()
{
    TheHexapod().Destroy();
}
