// The dialog "Netzwerk" on a real server: what it refuses, what it starts,
// and the token it never shows.

#include <sys/socket.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "demomodelfixture.h"
#include "dialogs/dlgnetwork.h"
#include "model/motioncore.h"
#include "net/networkserver.h"
#include "support/loopbacksocket.h"

namespace {

class NetworkDialogTest : public CDemoModelTest {
protected:
    void SetUp() override
    {
        CDemoModelTest::SetUp();
        m_dialog.SetServer(&m_server);
        m_dialog.OpenWindow();
    }

    CMotionCore m_core;
    CNetworkServer m_server{m_core, nullptr, nullptr};
    CDlgNetwork m_dialog;
};

}  // namespace

// "12,5" is no port: read as 12 it would have the server listen on 12.
TEST_F(NetworkDialogTest, APortOutOfRangeIsRefusedAndNothingChanges)
{
    const std::pair<const char*, const char*> cases[] = {
        {"70000", "Geben Sie eine ganze Zahl zwischen 0 und 65535 ein."},
        {"12,5", "Geben Sie eine ganze Zahl ein."},
        {"12.5", "Geben Sie eine ganze Zahl ein."},
    };
    for (const auto& [typed, message] : cases) {
        SCOPED_TRACE(typed);
        CFakeMessageBox box;
        for (int field : {CDlgNetwork::IDC_UDP_PORT, CDlgNetwork::IDC_TCP_PORT}) {
            m_dialog.ShowSettings();
            Type(m_dialog, field, typed);
            EXPECT_FALSE(m_dialog.Apply());
        }
        ASSERT_EQ(box.Count(), 2u);
        EXPECT_EQ(box.Messages()[0].text, message);
        EXPECT_EQ(box.Messages()[1].text, message);
        EXPECT_EQ(m_server.Settings(), networkSettings{});
        EXPECT_EQ(m_server.Status().nUdpPort, 0);
        EXPECT_EQ(m_server.Status().nTcpPort, 0);
    }
}

// Enter in a port field applies, as "Übernehmen" does: it neither closes
// the dialog nor makes a token.
TEST_F(NetworkDialogTest, EnterInAPortFieldAppliesIt)
{
    const struct {
        int nField;
        int nType;
    } cases[] = {{CDlgNetwork::IDC_UDP_PORT, SOCK_DGRAM}, {CDlgNetwork::IDC_TCP_PORT, SOCK_STREAM}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nField);
        const int port = FreeLoopbackPort(c.nType);
        QLineEdit* field = Control<QLineEdit>(m_dialog, c.nField);
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, QString::number(port));
        QTest::keyClick(field, Qt::Key_Return);

        const networkStatus status = m_server.Status();
        EXPECT_EQ(c.nType == SOCK_DGRAM ? status.nUdpPort : status.nTcpPort, port);
        EXPECT_TRUE(m_dialog.isVisible());
        EXPECT_TRUE(m_server.Settings().strTokenHash.empty());
        EXPECT_EQ(m_box.Count(), 0u);
    }
}

TEST_F(NetworkDialogTest, ApplyListensAndTheStateSaysSo)
{
    const int port = FreeLoopbackPort(SOCK_STREAM);
    Type(m_dialog, CDlgNetwork::IDC_TCP_PORT, std::to_string(port).c_str());
    Type(m_dialog, CDlgNetwork::IDC_TOKEN, "s3cr3t-s3cr3t-s3cr3t");
    ASSERT_TRUE(m_dialog.Apply());
    EXPECT_EQ(m_box.Count(), 0u);
    EXPECT_EQ(m_server.Status().nTcpPort, port);
    EXPECT_NE(m_dialog.StateText().indexOf(QStringLiteral("hört auf TCP %1").arg(port)), -1) << m_dialog.StateText().toStdString();
    // The token is kept as its hash and never shown again.
    EXPECT_TRUE(TokenMatches(m_server.Settings().strTokenHash, "s3cr3t-s3cr3t-s3cr3t", 20));
    EXPECT_EQ(Text(m_dialog, CDlgNetwork::IDC_TOKEN), "");

    // Another address without a token: explained, and nothing listens.
    m_dialog.findChild<QCheckBox*>()->setChecked(true);  // "Token löschen"
    Type(m_dialog, CDlgNetwork::IDC_BIND, "0.0.0.0");
    EXPECT_FALSE(m_dialog.Apply());
    ASSERT_EQ(m_box.Count(), 1u);
    EXPECT_NE(m_box.Messages()[0].text.find("ist ein Token nötig"), std::string::npos);
    EXPECT_EQ(m_server.Status().nTcpPort, 0);
    EXPECT_NE(m_dialog.StateText().indexOf(QStringLiteral("Zustand: aus")), -1);
}

TEST_F(NetworkDialogTest, AShortTokenIsRefusedAndTheOldOneStays)
{
    Type(m_dialog, CDlgNetwork::IDC_TCP_PORT, std::to_string(FreeLoopbackPort(SOCK_STREAM)).c_str());
    Type(m_dialog, CDlgNetwork::IDC_TOKEN, "s3cr3t-s3cr3t-s3cr3t");
    ASSERT_TRUE(m_dialog.Apply());
    const networkSettings before = m_server.Settings();

    Type(m_dialog, CDlgNetwork::IDC_TOKEN, "fifteen-chars-x");
    EXPECT_FALSE(m_dialog.Apply());
    ASSERT_EQ(m_box.Count(), 1u);
    EXPECT_EQ(m_box.Messages()[0].text, "Das Token muss mindestens 16 Zeichen lang sein.");
    EXPECT_EQ(m_server.Settings(), before);
}

TEST_F(NetworkDialogTest, AGeneratedTokenIsShownOnceAndOnlyItsHashIsKept)
{
    const int port = FreeLoopbackPort(SOCK_STREAM);
    Type(m_dialog, CDlgNetwork::IDC_TCP_PORT, std::to_string(port).c_str());
    Control<QPushButton>(m_dialog, CDlgNetwork::IDC_GENERATE_TOKEN)->click();
    EXPECT_EQ(m_box.Count(), 0u);
    const std::string token = Text(m_dialog, CDlgNetwork::IDC_NEW_TOKEN);
    EXPECT_EQ(TokenProblem(token), "") << token;
    EXPECT_TRUE(Control<QLineEdit>(m_dialog, CDlgNetwork::IDC_NEW_TOKEN)->isVisible());
    const std::string hash = m_server.Settings().strTokenHash;
    EXPECT_TRUE(TokenMatches(hash, token.data(), token.size()));
    EXPECT_EQ(hash.find(token), std::string::npos);
    EXPECT_EQ(m_server.Status().nTcpPort, port);

    // The listeners took it.
    CLineClient client;
    ASSERT_TRUE(client.Connect(port));
    EXPECT_EQ(client.Ask("AUTH " + token), "OK AUTH");

    // Shown this once: gone when the dialog opens again.
    m_dialog.hide();
    m_dialog.OpenWindow();
    EXPECT_EQ(Text(m_dialog, CDlgNetwork::IDC_NEW_TOKEN), "");
    EXPECT_FALSE(Control<QLineEdit>(m_dialog, CDlgNetwork::IDC_NEW_TOKEN)->isVisible());

    // A second one replaces it.
    Control<QPushButton>(m_dialog, CDlgNetwork::IDC_GENERATE_TOKEN)->click();
    const std::string second = Text(m_dialog, CDlgNetwork::IDC_NEW_TOKEN);
    EXPECT_NE(second, token);
    EXPECT_FALSE(TokenMatches(m_server.Settings().strTokenHash, token.data(), token.size()));
}

TEST_F(NetworkDialogTest, AGeneratedTokenIsNotTakenWhenAFieldIsRefused)
{
    Type(m_dialog, CDlgNetwork::IDC_TCP_PORT, "70000");
    Control<QPushButton>(m_dialog, CDlgNetwork::IDC_GENERATE_TOKEN)->click();
    ASSERT_EQ(m_box.Count(), 1u);
    EXPECT_EQ(Text(m_dialog, CDlgNetwork::IDC_NEW_TOKEN), "");
    // Nor by the next Apply.
    Type(m_dialog, CDlgNetwork::IDC_TCP_PORT, "0");
    EXPECT_TRUE(m_dialog.Apply());
    EXPECT_FALSE(m_server.Settings().HasToken());
}
