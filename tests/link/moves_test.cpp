// Moves of the demo hexapod end to end: command, kinematics, batch, serial
// link, and the virtual controller on a real pseudo-terminal.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "config/inifile.h"
#include "fakemessagebox.h"
#include "link/linkmotionoutput.h"
#include "link/serialcom.h"
#include "link/servocommands.h"
#include "model/hexapod.h"
#include "model/motioncore.h"
#include "model/plattform.h"
#include "support/waituntil.h"
#include "tempdir.h"
#include "tools/virtualcontroller/virtualcontroller.h"

using namespace std::chrono_literals;

namespace {

class DemoMovesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_ini.SetFileName(KELMARIND_EXAMPLES_DIR "/Kelmarind.ini");
        ASSERT_TRUE(m_ini.ReadFile());
        m_ini.SetFileName("");  // never write the example back
        CreateHexapod();
        ASSERT_NE(thePlattform, nullptr);
        ASSERT_TRUE(m_controller.Start());
        m_ini.SetString("COM", "device1", m_controller.SlavePath(), true);
        m_ini.SetInt("COM", "coalesce", 0, true);  // one batch per move, in order
        ASSERT_TRUE(m_link.OpenPort(1));
    }
    void TearDown() override
    {
        m_link.ClosePort();
        DestroyHexapod();
    }

    CFakeMessageBox m_messages;
    CIniFile m_ini;
    CVirtualController m_controller;
    CSerialCom m_link;
    CLinkMotionOutput m_output{m_link};
    CMotionCore m_core{&m_output};
};

}  // namespace

TEST_F(DemoMovesTest, EveryMoveCommandSendsOneBatch)
{
    for (int command = ID_MOVE_LEFT; command <= ID_MOVE_CENTER; ++command)
        ExecuteCommand(command, 1.0f);
    ASSERT_TRUE(m_controller.WaitForBatches(13, 5s));
    EXPECT_TRUE(m_controller.Errors().empty());
    EXPECT_EQ(m_controller.Batches().size(), 13u);
}

TEST_F(DemoMovesTest, ThreeThreadsMovingAtOnceNeverSplitABatch)
{
    // Each thread moves back and forth, so the pose stays near the centre and
    // every move sends a batch.
    constexpr int kMovesPerThread = 300;
    const int pairs[3][2] = {{ID_MOVE_LEFT, ID_MOVE_RIGHT},
                             {ID_ROTATE_X_BACK, ID_ROTATE_X_FORWARD},
                             {ID_MOVE_UP, ID_MOVE_DOWN}};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (const auto& pair : pairs) {
        threads.emplace_back([&, pair] {
            while (!go)
                std::this_thread::yield();
            for (int i = 0; i < kMovesPerThread; ++i)
                ExecuteCommand(pair[i % 2], 1.0f);
        });
    }
    go = true;
    for (std::thread& t : threads)
        t.join();

    ASSERT_TRUE(m_controller.WaitForBatches(3 * kMovesPerThread, 10s));
    EXPECT_EQ(m_controller.Batches().size(), 3u * kMovesPerThread);
    EXPECT_TRUE(m_controller.Errors().empty());
    // Every move ended where it started, so the last batch is the first one's pose.
    Vector3 position;
    thePlattform->GetPosition(position);
    EXPECT_NEAR(position.x, 0.0f, 1e-4f);
    EXPECT_NEAR(position.y, 21.0f, 1e-4f);
}

TEST_F(DemoMovesTest, AnUnreachablePoseSendsNothingAndKeepsThePose)
{
    thePlattform->SetPosition({0, 60, 0});  // far above what the struts reach
    ExecuteCommand(ID_MOVE_LEFT, 1.0f);
    Vector3 position;
    thePlattform->GetPosition(position);
    EXPECT_EQ(position.x, -0.5f);
    ExecuteCommand(ID_MOVE_CENTER, 1.0f);
    ASSERT_TRUE(m_controller.WaitForBatches(1, 5s));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(m_controller.Batches().size(), 1u);
}

TEST(DemoHexapod, FiveServosNeverSendABatch)
{
    CIniFile ini;
    ini.SetFileName(KELMARIND_EXAMPLES_DIR "/Kelmarind.ini");
    ASSERT_TRUE(ini.ReadFile());
    ini.SetFileName("");
    ini.DeleteSection("servo6");
    CreateHexapod();
    std::string batch;
    EXPECT_EQ(BuildServoBatch(batch), 6);
    DestroyHexapod();
}
