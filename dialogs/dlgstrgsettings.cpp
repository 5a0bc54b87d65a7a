#include "dialogs/dlgstrgsettings.h"

CDlgStrgSettings::CDlgStrgSettings(QWidget* parent)
    : CModelessDialog(IDD, QString::fromUtf8("Steuerungseinstellungen"), parent)
{
}
