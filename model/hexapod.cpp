#include "model/hexapod.h"

#include <string>

#include "config/inifile.h"
#include "model/plattform.h"
#include "model/servo.h"

void CreateHexapod()
{
    if (!theIniFile)
        return;
    if (theIniFile->SectionExists("plattform"))
        new CPlattform();
    for (int i = 1; i <= 6; ++i) {
        if (theIniFile->SectionExists("servo" + std::to_string(i)))
            new CServo();
    }
}

void DestroyHexapod()
{
    while (!theServos.empty())
        delete theServos.back();
    delete thePlattform;
}
