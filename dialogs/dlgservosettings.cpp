#include "dialogs/dlgservosettings.h"

CDlgServoSettings::CDlgServoSettings(QWidget* parent)
    : CModelessDialog(IDD, QString::fromUtf8("Servoeinstellungen"), parent)
{
}
