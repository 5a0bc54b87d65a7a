#include "dialogs/dlgstrgsettings.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include <QAbstractButton>
#include <QLineEdit>
#include <QHideEvent>
#include <QShowEvent>
#include <QTimer>

#include "config/inifile.h"
#include "dialogs/dataexchange.h"
#include "dialogs/statuscolors.h"
#include "link/serialcom.h"
#include "link/servocommands.h"
#include "dialogs/modelaccess.h"
#include "ui_dlgstrgsettings.h"

namespace {

constexpr int kFirstPortButton = 1002;
constexpr int kPortButtons = 4;
constexpr int kReceivedField = 1011;
constexpr int kMaxSendChars = 20;

// The port number of "COM3"; 0 when the text names none.
int PortNumber(const std::string& name)
{
    if (name.rfind("COM", 0) != 0)
        return 0;
    return std::atoi(name.c_str() + 3);
}

}  // namespace

CDlgStrgSettings::CDlgStrgSettings(CSerialCom& link, QWidget* parent)
    : CModelessDialog(IDD, QString::fromUtf8("Steuerungseinstellungen"), parent),
      m_link(link),
      m_pUi(std::make_unique<Ui::CDlgStrgSettings>()),
      m_pTimer(new QTimer(this))
{
    m_pUi->setupUi(this);
    m_pTimer->setObjectName(QStringLiteral("timer%1").arg(IDT_REFRESH));
    m_pTimer->setInterval(kRefreshPeriodMs);
    connect(m_pTimer, &QTimer::timeout, this, &CDlgStrgSettings::Refresh);

    QAbstractButton* ports[kPortButtons] = {m_pUi->ctl1002, m_pUi->ctl1003, m_pUi->ctl1004, m_pUi->ctl1005};
    for (int i = 0; i < kPortButtons; ++i)
        connect(ports[i], &QAbstractButton::clicked, this, [this, i] { OnChoosePort(i); });
    connect(m_pUi->ctl1008, &QAbstractButton::clicked, this, &CDlgStrgSettings::OnDisconnect);
    connect(m_pUi->ctl1006, &QAbstractButton::clicked, this, &CDlgStrgSettings::OnOpenAtStart);
    connect(m_pUi->ctl1009, &QLineEdit::textEdited, this, [this] { UpdateData(true); });
    connect(m_pUi->ctl1010, &QAbstractButton::clicked, this, &CDlgStrgSettings::OnSend);
}

CDlgStrgSettings::~CDlgStrgSettings() = default;

void CDlgStrgSettings::showEvent(QShowEvent* e)
{
    CModelessDialog::showEvent(e);
    // Each opening starts afresh; a window system's re-show does not.
    if (e->spontaneous())
        return;
    m_receivedBytes.clear();
    m_nReceivedChars = 0;
    m_strReceivedText.clear();
    m_pTimer->start();
    UpdateData(false);
    Refresh();
}

void CDlgStrgSettings::accept()
{
}

void CDlgStrgSettings::hideEvent(QHideEvent* e)
{
    CModelessDialog::hideEvent(e);
    if (!e->spontaneous())
        m_pTimer->stop();
}

void CDlgStrgSettings::UpdateData(bool bSaveAndValidate)
{
    CDataExchange dx(this, bSaveAndValidate);
    dx.Radio(kFirstPortButton, kFirstPortButton + kPortButtons - 1, m_nPortChoice);
    dx.Check(1006, m_nOpenAtStart);
    dx.Text(1009, m_strSendText, kMaxSendChars);
    dx.Text(kReceivedField, m_strReceivedText);
}

void CDlgStrgSettings::Refresh()
{
    std::uint32_t mask = m_link.ScanPorts();
    const bool bOpen = m_link.IsOpen();
    const std::string portName = m_link.GetPortName();
    const int openPort = bOpen ? PortNumber(portName) : 0;
    if (openPort >= 1 && openPort <= 32)
        mask |= std::uint32_t{1} << (openPort - 1);
    ShowStatus(bOpen, bOpen ? "verbunden mit " + portName : "nicht verbunden");

    // The radio buttons show the open port; with none open none is chosen,
    // so clicking any port (the last one too) opens it.
    QAbstractButton* ports[kPortButtons] = {m_pUi->ctl1002, m_pUi->ctl1003, m_pUi->ctl1004, m_pUi->ctl1005};
    int used = 0;
    int lastPlaced = 0;
    m_nPortChoice = -1;
    for (int port = 1; port <= 32 && used < kPortButtons; ++port) {
        if (!(mask & (std::uint32_t{1} << (port - 1))))
            continue;
        ports[used]->setText(QStringLiteral("COM%1").arg(port));
        ports[used]->setEnabled(true);
        if (port == openPort)
            m_nPortChoice = used;
        lastPlaced = port;
        ++used;
    }
    for (int i = used; i < kPortButtons; ++i) {
        ports[i]->setText(QStringLiteral("COM%1").arg(lastPlaced + 1 + (i - used)));
        ports[i]->setEnabled(false);
    }

    m_pUi->ctl1008->setEnabled(bOpen);
    m_pUi->ctl1010->setEnabled(bOpen);
    m_pUi->ctl1009->setEnabled(bOpen);
    m_nOpenAtStart = theIniFile && theIniFile->GetInt("COM", "connect") > 0 ? 1 : 0;

    // The send text is shown only when the dialog opens, so the user's
    // cursor is not moved while typing.
    CDataExchange dx(this, false);
    dx.Radio(kFirstPortButton, kFirstPortButton + kPortButtons - 1, m_nPortChoice);
    dx.Check(1006, m_nOpenAtStart);
}

void CDlgStrgSettings::ShowStatus(bool bOpen, const std::string& text)
{
    m_pUi->ctl1000->setText(QString::fromStdString(text));
    SetStatusColor(m_pUi->ctl1000, bOpen);
}

void CDlgStrgSettings::OnChoosePort(int nButton)
{
    const int previous = m_nPortChoice;
    UpdateData(true);
    if (m_nPortChoice == previous || m_nPortChoice < 0)
        return;
    QAbstractButton* ports[kPortButtons] = {m_pUi->ctl1002, m_pUi->ctl1003, m_pUi->ctl1004, m_pUi->ctl1005};
    const int port = PortNumber(ports[nButton]->text().toStdString());

    m_link.ClosePort();
    if (m_link.OpenPort(port)) {
        // The port actually opened: the user may have accepted another one.
        const int opened = PortNumber(m_link.GetPortName());
        if (theIniFile)
            theIniFile->SetInt("COM", "port", opened, true);
    } else {
        m_link.ClosePort();
    }
    Refresh();
    SendFromDialog([this] { SendAllServos(m_link); });
}

void CDlgStrgSettings::OnDisconnect()
{
    m_link.ClosePort();
    Refresh();
}

void CDlgStrgSettings::OnOpenAtStart()
{
    UpdateData(true);
    if (theIniFile)
        theIniFile->SetInt("COM", "connect", m_nOpenAtStart ? 1 : 0, true);
}

void CDlgStrgSettings::OnSend()
{
    UpdateData(true);
    if (m_strSendText.empty())
        return;
    // Byte by byte, in order, handed to the link's writer without waiting
    // for the line: on a line that takes nothing the window, and with it the
    // emergency stop's key, must go on working. The stop drops what waits.
    SendFromDialog([this] {
        for (char c : m_strSendText) {
            // Refused (closed, halted, no room): the rest would be too.
            if (!m_link.QueueBytes(&c, 1))
                break;
        }
    });
}

std::string CDlgStrgSettings::ReceivedByteText(unsigned char byte)
{
    if (byte == '\\')
        return "\\\\";
    if (byte >= 0x20 && byte < 0x7f)
        return std::string(1, static_cast<char>(byte));
    char text[8];
    std::snprintf(text, sizeof text, "\\x%02x", byte);
    return text;
}

void CDlgStrgSettings::AppendReceived(const char* pBytes, std::size_t nCount)
{
    if (!IsOpen() || !isVisible() || nCount == 0)
        return;
    for (std::size_t i = 0; i < nCount; ++i) {
        m_receivedBytes.push_back(ReceivedByteText(static_cast<unsigned char>(pBytes[i])));
        m_nReceivedChars += m_receivedBytes.back().size();
    }
    while (m_nReceivedChars > kMaxReceivedChars) {
        m_nReceivedChars -= m_receivedBytes.front().size();
        m_receivedBytes.pop_front();
    }
    m_strReceivedText.clear();
    for (const std::string& text : m_receivedBytes)
        m_strReceivedText += text;
    CDataExchange dx(this, false);
    dx.Text(kReceivedField, m_strReceivedText);
    // The newest bytes are at the end: keep them in sight.
    m_pUi->ctl1011->setCursorPosition(static_cast<int>(m_strReceivedText.size()));
}
