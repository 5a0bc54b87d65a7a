#include "dialogs/dlginfo3dmaus.h"

#include <QPushButton>

#include "ui_dlginfo3dmaus.h"

DlgInfo3DMaus::DlgInfo3DMaus(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::DlgInfo3DMaus>())
{
    m_ui->setupUi(this);
    setObjectName(QStringLiteral("dlg152"));
    setWindowTitle(QString::fromUtf8("Info zur 3D-Maus"));
    setModal(false);
    connect(m_ui->ctl1, &QPushButton::clicked, this, &QDialog::accept);
}

DlgInfo3DMaus::~DlgInfo3DMaus() = default;
