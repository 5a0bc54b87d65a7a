#include "dialogs/dlgstrgservotester.h"

CDlgStrgServoTester::CDlgStrgServoTester(QWidget* parent)
    : CModelessDialog(IDD, QString::fromUtf8("Servotester"), parent)
{
}
