#include "dialogs/dlgobjectadd.h"

#include <QPushButton>

#include "dialogs/dataexchange.h"
#include "ui_dlgobjectadd.h"

CDlgObjectAdd::CDlgObjectAdd(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::CDlgObjectAdd>())
{
    m_ui->setupUi(this);
    setObjectName(QStringLiteral("dlg%1").arg(IDD));
    setModal(true);
    connect(m_ui->ctl1, &QPushButton::clicked, this, &CDlgObjectAdd::accept);
    connect(m_ui->ctl2, &QPushButton::clicked, this, &CDlgObjectAdd::reject);
}

CDlgObjectAdd::~CDlgObjectAdd() = default;

void CDlgObjectAdd::DoDataExchange(CDataExchange& dx)
{
    dx.Text(IDC_NAME, m_strName, kMaxNameLength);
}

int CDlgObjectAdd::exec()
{
    CDataExchange show(this, false);
    DoDataExchange(show);
    m_ui->ctl1111->setFocus();
    m_ui->ctl1111->selectAll();
    return QDialog::exec();
}

void CDlgObjectAdd::accept()
{
    CDataExchange read(this, true);
    DoDataExchange(read);
    if (!read.Failed())
        QDialog::accept();
}
