#include "dialogs/dlgconfigjoystick.h"

bool theJoystickDialogOpen = false;

CDlgConfigJoystick::CDlgConfigJoystick(QWidget* parent)
    : CModelessDialog(IDD, QString::fromUtf8("Konfiguration des Joysticks"), parent)
{
}
