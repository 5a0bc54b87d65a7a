#include "dialogs/dlgscenenavigation.h"

CDlgSceneNavigation::CDlgSceneNavigation(QWidget* parent)
    : CModelessDialog(IDD, QString::fromUtf8("SzenenViewpoints"), parent)
{
}
