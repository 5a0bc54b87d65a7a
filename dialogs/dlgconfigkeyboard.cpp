#include "dialogs/dlgconfigkeyboard.h"

bool theKeyboardDialogOpen = false;

CDlgConfigKeyboard::CDlgConfigKeyboard(QWidget* parent)
    : CModelessDialog(IDD, QString::fromUtf8("Tastaturkonfiguration"), parent)
{
}
