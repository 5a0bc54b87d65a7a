#include "dialogs/dlglightsettings.h"

CDlgLightSettings::CDlgLightSettings(QWidget* parent)
    : CModelessDialog(IDD, QString::fromUtf8("Beleuchtung"), parent)
{
}
