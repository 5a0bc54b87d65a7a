#include "dialogs/dlginfo3dmaus.h"

DlgInfo3DMaus::DlgInfo3DMaus(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dlg152"));
    setWindowTitle(QString::fromUtf8("Info zur 3D-Maus"));
    setModal(false);
}
