#include "dialogs/dlgscenesettings.h"

CDlgSceneSettings::CDlgSceneSettings(QWidget* parent)
    : CModelessDialog(IDD, QString::fromUtf8("Szeneneinstellungen"), parent)
{
}
