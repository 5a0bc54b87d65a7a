#include "dialogs/dlgstatus.h"

#include <QCoreApplication>

#include "ui_dlgstatus.h"

CDlgStatus::CDlgStatus()
    : QDialog(nullptr), m_pUi(std::make_unique<Ui::CDlgStatus>())
{
    m_pUi->setupUi(this);
    setModal(false);
    theStatusDialog = this;
}

CDlgStatus::~CDlgStatus()
{
    if (theStatusDialog == this)
        theStatusDialog = nullptr;
}

void CDlgStatus::ShowStatus()
{
    if (m_bShown)
        return;
    m_bShown = true;
    show();
    m_strTextA = "none";
    m_strTextB = "none";
    UpdateData();
}

void CDlgStatus::HideStatus()
{
    if (!m_bShown)
        return;
    m_bShown = false;
    hide();
}

void CDlgStatus::SetTextA(const std::string& text)
{
    m_strTextA = text;
    UpdateData();
}

void CDlgStatus::SetTextB(const std::string& text)
{
    m_strTextB = text;
    UpdateData();
}

void CDlgStatus::UpdateData()
{
    m_pUi->ctl1074->setText(QString::fromStdString(m_strTextA));
    m_pUi->ctl1075->setText(QString::fromStdString(m_strTextB));
    if (!m_bShown)
        return;
    // Loading runs on the user-interface thread: let the window system map
    // and paint the window now. Input, socket notifiers (the signal pipe,
    // the serial line) and deferred work wait for the event loop.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
    repaint();
}
