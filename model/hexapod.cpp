#include "model/hexapod.h"

#include <string>

#include "config/inifile.h"
#include "model/plattform.h"
#include "model/servo.h"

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
        m_pPlattform = std::make_unique<CPlattform>();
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
        m_servos.push_back(std::make_unique<CServo>());
    }
}

void CHexapod::Destroy()
{
    while (!m_servos.empty())
        m_servos.pop_back();
    m_pPlattform.reset();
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
