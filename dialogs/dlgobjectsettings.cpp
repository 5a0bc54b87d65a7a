#include "dialogs/dlgobjectsettings.h"

CDlgObjectSettings::CDlgObjectSettings(QWidget* parent)
    : CModelessDialog(IDD, QString::fromUtf8("Objekte"), parent)
{
}
