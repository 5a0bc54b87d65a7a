#include "dialogs/modelessdialog.h"

CModelessDialog::CModelessDialog(int nTemplate, const QString& caption, QWidget* parent)
    : QDialog(parent), m_nTemplate(nTemplate)
{
    setObjectName(QStringLiteral("dlg%1").arg(nTemplate));
    setWindowTitle(caption);
    setModal(false);
}

void CModelessDialog::OpenWindow()
{
    OpenFlag() = true;
    show();
    raise();
}

void CModelessDialog::CloseWindow()
{
    OpenFlag() = false;
    hide();
}

void CModelessDialog::done(int result)
{
    // Every way the window closes ends here.
    OpenFlag() = false;
    QDialog::done(result);
}
