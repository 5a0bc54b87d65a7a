#include "dialogs/dlgnetwork.h"

#include <utility>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "config/messagebox.h"
#include "dialogs/dataexchange.h"
#include "net/networkserver.h"
#include "net/networksettings.h"

namespace {

QLineEdit* AddField(QFormLayout* form, QWidget* parent, int nId, const char* label)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QStringLiteral("ctl%1").arg(nId));
    form->addRow(QString::fromUtf8(label), edit);
    return edit;
}

}  // namespace

CDlgNetwork::CDlgNetwork(QWidget* parent)
    : CModelessDialog(IDD, QString::fromUtf8("Netzwerk"), parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    AddField(form, this, IDC_UDP_PORT, "UDP-Port (Posenstrom, 0 = aus):");
    AddField(form, this, IDC_TCP_PORT, "TCP-Port (Befehle, 0 = aus):");
    AddField(form, this, IDC_BIND, "Adresse:");
    m_pToken = AddField(form, this, IDC_TOKEN, "Token:");
    m_pToken->setEchoMode(QLineEdit::Password);
    m_pClearToken = new QCheckBox(QString::fromUtf8("Token löschen"), this);
    form->addRow(QString(), m_pClearToken);
    auto* generate = new QPushButton(QString::fromUtf8("Token erzeugen"), this);
    generate->setObjectName(QStringLiteral("ctl%1").arg(IDC_GENERATE_TOKEN));
    form->addRow(QString(), generate);
    connect(generate, &QPushButton::clicked, this, [this] { GenerateNewToken(); });
    m_pNewToken = new QLineEdit(this);
    m_pNewToken->setObjectName(QStringLiteral("ctl%1").arg(IDC_NEW_TOKEN));
    m_pNewToken->setReadOnly(true);
    m_pNewTokenLabel = new QLabel(QString::fromUtf8("Neues Token (nur jetzt sichtbar, bitte kopieren):"), this);
    form->addRow(m_pNewTokenLabel, m_pNewToken);

    m_pState = new QLabel(this);
    m_pState->setObjectName(QStringLiteral("ctl%1").arg(IDC_STATE));
    m_pState->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_pState);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* apply = buttons->addButton(QString::fromUtf8("Übernehmen"), QDialogButtonBox::ApplyRole);
    apply->setObjectName(QStringLiteral("ctl%1").arg(IDC_APPLY));
    // Enter in a field applies what was typed; without this the first
    // button of the dialog would take it and drop the fields.
    apply->setDefault(true);
    QPushButton* close = buttons->addButton(QString::fromUtf8("Schließen"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(apply, &QPushButton::clicked, this, [this] { Apply(); });
    connect(close, &QPushButton::clicked, this, &CDlgNetwork::reject);

    m_pRefresh = new QTimer(this);
    m_pRefresh->setInterval(500);
    connect(m_pRefresh, &QTimer::timeout, this, &CDlgNetwork::RefreshState);
}

void CDlgNetwork::ShowSettings()
{
    networkSettings settings = m_pServer ? m_pServer->Settings() : networkSettings{};
    CDataExchange dx(this, false);
    dx.Text(IDC_UDP_PORT, settings.strUdpPort);
    dx.Text(IDC_TCP_PORT, settings.strTcpPort);
    dx.Text(IDC_BIND, settings.strBind);
    m_pToken->clear();
    m_pToken->setPlaceholderText(settings.HasToken() ? QString::fromUtf8("(gesetzt; leer lassen, um es zu behalten)")
                                                     : QString::fromUtf8("(keines)"));
    m_pClearToken->setChecked(false);
    m_pClearToken->setEnabled(settings.HasToken());
    ShowNewToken({});
}

void CDlgNetwork::ShowNewToken(const std::string& token)
{
    m_pNewToken->setText(QString::fromStdString(token));
    m_pNewToken->setVisible(!token.empty());
    m_pNewTokenLabel->setVisible(!token.empty());
    if (!token.empty())
        m_pNewToken->selectAll();
}

bool CDlgNetwork::GenerateNewToken()
{
    if (!m_pServer)
        return false;
    std::string token = GenerateToken();
    if (token.empty()) {
        ShowMessage("Das System gibt keine Zufallszahlen her; es wurde kein Token erzeugt.", MessageIcon::Warning,
                    MessageButtons::Ok);
        return false;
    }
    m_strGeneratedHash = HashToken(token);
    const std::string hash = m_strGeneratedHash;
    const bool bStarted = Apply();
    // Taken also when the listeners could not start: it is in the settings.
    if (m_pServer->Settings().strTokenHash == hash)
        ShowNewToken(token);
    ForgetSecret(token);
    return bStarted;
}

bool CDlgNetwork::Apply()
{
    // Good for this Apply only: a refused field drops it with the token.
    const std::string generatedHash = std::exchange(m_strGeneratedHash, {});
    if (!m_pServer)
        return false;
    networkSettings settings = m_pServer->Settings();
    int nUdpPort = settings.UdpPort();
    int nTcpPort = settings.TcpPort();
    CDataExchange dx(this, true);
    dx.Int(IDC_UDP_PORT, nUdpPort, 0, 65535);
    dx.Int(IDC_TCP_PORT, nTcpPort, 0, 65535);
    std::string bind;
    dx.Text(IDC_BIND, bind);
    if (dx.Failed())
        return false;
    settings.strUdpPort = std::to_string(nUdpPort);
    settings.strTcpPort = std::to_string(nTcpPort);
    settings.strBind = bind.empty() ? std::string("127.0.0.1") : bind;
    std::string token = m_pToken->text().toStdString();
    if (!generatedHash.empty()) {
        settings.strTokenHash = generatedHash;
    } else if (m_pClearToken->isChecked()) {
        settings.strTokenHash.clear();
    } else if (!token.empty()) {
        const std::string problem = TokenProblem(token);
        if (!problem.empty()) {
            ForgetSecret(token);
            ShowMessage(problem, MessageIcon::Warning, MessageButtons::Ok);
            m_pToken->setFocus();
            return false;
        }
        settings.strTokenHash = HashToken(token);
    }
    ForgetSecret(token);
    // A token the file held in clear and that was refused is gone; what the
    // dialog sets now stands on its own.
    settings.strTokenRefused.clear();
    std::string problem;
    const bool bStarted = m_pServer->Start(settings, problem);
    ShowSettings();
    RefreshState();
    if (!problem.empty()) {
        ShowMessage(problem, MessageIcon::Warning, MessageButtons::Ok);
        activateWindow();
        return false;
    }
    return bStarted;
}

QString CDlgNetwork::StateText() const
{
    return m_pState->text();
}

void CDlgNetwork::RefreshState()
{
    const networkStatus status = m_pServer ? m_pServer->Status() : networkStatus{};
    QString listening;
    if (status.nUdpPort != 0)
        listening += QStringLiteral("UDP %1").arg(status.nUdpPort);
    if (status.nTcpPort != 0)
        listening += (listening.isEmpty() ? QString() : QStringLiteral(", ")) + QStringLiteral("TCP %1").arg(status.nTcpPort);
    const QString text = QString::fromUtf8("Zustand: %1\nClients: %2\nPosen pro Sekunde: %3\n"
                                           "Posen abgewiesen: %4\nDatagramme verworfen: %5")
                             .arg(listening.isEmpty() ? QString::fromUtf8("aus") : QString::fromUtf8("hört auf ") + listening)
                             .arg(status.nClients)
                             .arg(status.nPosesPerSecond)
                             .arg(status.nRefused)
                             .arg(status.nDropped);
    if (m_pState->text() != text)
        m_pState->setText(text);
}

void CDlgNetwork::showEvent(QShowEvent* event)
{
    CModelessDialog::showEvent(event);
    ShowSettings();
    RefreshState();
    m_pRefresh->start();
}

void CDlgNetwork::hideEvent(QHideEvent* event)
{
    m_pRefresh->stop();
    CModelessDialog::hideEvent(event);
}
