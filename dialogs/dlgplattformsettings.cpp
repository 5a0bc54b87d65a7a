#include "dialogs/dlgplattformsettings.h"

CDlgPlattformSettings::CDlgPlattformSettings(QWidget* parent)
    : CModelessDialog(IDD, QString::fromUtf8("Plattfomeinstellungen"), parent)
{
}
