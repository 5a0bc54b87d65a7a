// The dialog "Netzwerk" on a real server: what it refuses, what it starts,
// and the token it never shows.

#include <sys/socket.h>

#include <QCheckBox>
#include <QLabel>

#include "demomodelfixture.h"
#include "dialogs/dlgnetwork.h"
#include "model/motioncore.h"
#include "net/networkserver.h"
#include "support/loopbacksocket.h"

namespace {

class NetworkDialogTest : public CDemoModelTest {
protected:
    CMotionCore m_core;
    CNetworkServer m_server{m_core, nullptr, nullptr};
};

}  // namespace

TEST_F(NetworkDialogTest, APortOutOfRangeIsRefusedAndNothingChanges)
{
    CDlgNetwork dialog;
    dialog.SetServer(&m_server);
    dialog.OpenWindow();
    Type(dialog, CDlgNetwork::IDC_TCP_PORT, "70000");
    EXPECT_FALSE(dialog.Apply());
    ASSERT_EQ(m_box.Count(), 1u);
    EXPECT_EQ(m_box.Messages()[0].text, "Geben Sie eine ganze Zahl zwischen 0 und 65535 ein.");
    EXPECT_EQ(m_server.Settings(), networkSettings{});
    EXPECT_EQ(m_server.Status().nTcpPort, 0);
}

TEST_F(NetworkDialogTest, ApplyListensAndTheStateSaysSo)
{
    CDlgNetwork dialog;
    dialog.SetServer(&m_server);
    dialog.OpenWindow();
    const int port = FreeLoopbackPort(SOCK_STREAM);
    Type(dialog, CDlgNetwork::IDC_TCP_PORT, std::to_string(port).c_str());
    Type(dialog, CDlgNetwork::IDC_TOKEN, "s3cr3t");
    ASSERT_TRUE(dialog.Apply());
    EXPECT_EQ(m_box.Count(), 0u);
    EXPECT_EQ(m_server.Status().nTcpPort, port);
    EXPECT_NE(dialog.StateText().indexOf(QStringLiteral("hört auf TCP %1").arg(port)), -1) << dialog.StateText().toStdString();
    // The token is kept as its hash and never shown again.
    EXPECT_TRUE(TokenMatches(m_server.Settings().strTokenHash, "s3cr3t", 6));
    EXPECT_EQ(Text(dialog, CDlgNetwork::IDC_TOKEN), "");

    // Another address without a token: explained, and nothing listens.
    dialog.findChild<QCheckBox*>()->setChecked(true);  // "Token löschen"
    Type(dialog, CDlgNetwork::IDC_BIND, "0.0.0.0");
    EXPECT_FALSE(dialog.Apply());
    ASSERT_EQ(m_box.Count(), 1u);
    EXPECT_NE(m_box.Messages()[0].text.find("ist ein Token nötig"), std::string::npos);
    EXPECT_EQ(m_server.Status().nTcpPort, 0);
    EXPECT_NE(dialog.StateText().indexOf(QStringLiteral("Zustand: aus")), -1);
}
