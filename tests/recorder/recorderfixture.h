#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "config/inifile.h"
#include "config/numbertext.h"
#include "fakemessagebox.h"
#include "fakeuithread.h"
#include "link/serialcom.h"
#include "link/servocommands.h"
#include "model/hexapod.h"
#include "link/linkmotionoutput.h"
#include "model/motioncore.h"
#include "model/plattform.h"
#include "recorder/recorder.h"
#include "recorder/script.h"
#include "tempdir.h"
#include "tools/virtualcontroller/virtualcontroller.h"

// The demo hexapod on a real pseudo-terminal with the virtual controller on
// the other end, the recorder installed as in the program, and the test
// thread as the user-interface thread. The working directory is a fresh
// folder holding a copy of the demo's "Kelmarind.ini", where
// "recordfile.txt" goes too.
class RecorderTest : public ::testing::Test {
protected:
    using Clock = std::chrono::steady_clock;

    struct sentPose {
        Vector3 position;
        Vector3 orientation;  // A, B, C
        Clock::time_point when;
    };

    void SetUp() override
    {
        m_oldDir = std::filesystem::current_path();
        std::filesystem::current_path(m_dir.Path());
        m_strConfig = m_dir.File("Kelmarind.ini");
        WriteTextFile(m_strConfig, ReadTextFile(KELMARIND_EXAMPLES_DIR "/Kelmarind.ini"));
        m_ini.SetFileName(m_strConfig);
        ASSERT_TRUE(m_ini.ReadFile());
        CreateHexapod();
        ASSERT_NE(thePlattform, nullptr);

        m_controller.SetBatchHandler([this](const servoBatch&) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_arrivals.push_back(Clock::now());
        });
        ASSERT_TRUE(m_controller.Start());
        m_ini.SetString("COM", "device1", m_controller.SlavePath(), true);
        m_ini.SetInt("COM", "coalesce", 0, true);  // one batch per step, in order

        m_recorder = std::make_unique<CRecorder>(m_ui, m_core);
        m_ui.SetRecorder(m_recorder.get());
        ASSERT_TRUE(m_link.OpenPort(1));
    }

    void TearDown() override
    {
        m_ui.SetRecorder(nullptr);
        m_recorder.reset();
        m_link.ClosePort();
        m_controller.Stop();
        DestroyHexapod();
        std::filesystem::current_path(m_oldDir);
    }

    // The batch the program sends for a pose (A, B, C as in Vector3), leaving
    // the platform where it was.
    static std::string BatchFor(const Vector3& position, const Vector3& orientation)
    {
        const Vector3 oldPosition = thePlattform->GetPosition();
        const Vector3 oldOrientation = thePlattform->GetOrientation();
        thePlattform->SetPosition(position);
        thePlattform->SetOrientation(orientation);
        std::string batch;
        EXPECT_EQ(BuildServoBatch(batch), 0) << "unreachable test pose";
        thePlattform->SetPosition(oldPosition);
        thePlattform->SetOrientation(oldOrientation);
        return batch;
    }

    // One section of a hand-written script, in the writer's own format.
    static std::string Section(int n, float x, float y, float z, float rx, float ry, float rz, int start,
                               int end = 0, int type = 0)
    {
        auto f = [](float v) { return FormatFloat(v, 6); };
        return "[" + std::to_string(n) + "]\r\nx=" + f(x) + "\r\ny=" + f(y) + "\r\nz=" + f(z) + "\r\nrx=" + f(rx)
               + "\r\nry=" + f(ry) + "\r\nrz=" + f(rz) + "\r\nstarttime=" + std::to_string(start)
               + "\r\nendtime=" + std::to_string(end) + "\r\nmovement_type=" + std::to_string(type) + "\r\n\r\n";
    }

    void WriteScript(const std::string& text) { WriteTextFile(m_dir.File(kScriptFileName), text); }

    // Play, then work the queue until the recorder is idle again.
    bool PlayToEnd(std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        ExecuteCommand(ID_RECORD_PLAY, 1.0f);
        return m_ui.RunUntil([] { return RecorderIdle(); }, timeout);
    }

    std::vector<sentPose> Sent() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_sent;
    }
    std::vector<Clock::time_point> Arrivals() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_arrivals;
    }
    std::vector<std::string> StatusTexts() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_statusTexts;
    }

    CTempDir m_dir;
    std::filesystem::path m_oldDir;
    std::string m_strConfig;

    mutable std::mutex m_mutex;  // guards the three logs, written from any thread
    std::vector<sentPose> m_sent;
    std::vector<Clock::time_point> m_arrivals;
    std::vector<std::string> m_statusTexts;

    CFakeMessageBox m_messages;
    CIniFile m_ini;
    CVirtualController m_controller;
    CSerialCom m_link;
    CFakeUiThread m_ui;

    // The program's output, with every pose sent and every status text noted.
    struct notingOutput : CLinkMotionOutput {
        explicit notingOutput(RecorderTest& test) : CLinkMotionOutput(test.m_link), m_test(test) {}
        int SendAllServos(std::uint64_t nTag) override
        {
            {
                std::lock_guard<std::mutex> lock(m_test.m_mutex);
                m_test.m_sent.push_back({thePlattform->GetPosition(), thePlattform->GetOrientation(), Clock::now()});
            }
            return CLinkMotionOutput::SendAllServos(nTag);
        }
        void RecordPose() override
        {
            if (!m_test.m_recorder || !m_test.m_recorder->RecordPose())
                StatusText("Bereit");
        }
        void RecorderCommand(int nCommand) override
        {
            if (m_test.m_recorder)
                m_test.m_recorder->Command(nCommand);
        }
        void StatusText(const std::string& text) override
        {
            std::lock_guard<std::mutex> lock(m_test.m_mutex);
            m_test.m_statusTexts.push_back(text);
        }
        RecorderTest& m_test;
    };
    notingOutput m_output{*this};
    CMotionCore m_core{&m_output};
    std::unique_ptr<CRecorder> m_recorder;
};
