#pragma once

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include <QAction>
#include <QGuiApplication>
#include <QTest>

#include "app/childview.h"
#include "appfixture.h"
#include "input/keybindings.h"
#include "link/serialcom.h"
#include "model/motioncore.h"
#include "model/plattform.h"
#include "scene/openglscene.h"
#include "tools/virtualcontroller/virtualcontroller.h"

// The demo hexapod in the program, with the virtual controller on a real
// pseudo-terminal as "COM1" (not opened until asked). Keys go to the main
// view as the window system delivers them.
class CLinkedAppFixture : public CAppFixture {
protected:
    // The demo's bindings, in table order.
    static constexpr std::array<int, KEY_BINDING_COUNT> kDemoKeys = {37, 39, 33, 34, 40, 38, 68, 65, 83, 87, 81, 69, 36};

    ~CLinkedAppFixture() override
    {
        if (m_app)
            Stop();
        theKeyBindings.fill(0);
    }

    // The demo with its section "keyboard" replaced by the lines given
    // ("left=187\n..."); no lines leave no section at all.
    void CopyDemoWithKeyboard(const std::string& lines)
    {
        CopyDemo();
        std::string text = ReadTextFile(Ini());
        const std::size_t begin = text.find("[keyboard]\r\n");
        const std::size_t end = text.find("\r\n[", begin);
        ASSERT_NE(begin, std::string::npos);
        ASSERT_NE(end, std::string::npos);
        std::string section;
        if (!lines.empty()) {
            section = "[keyboard]\r\n";
            for (char c : lines)
                section += c == '\n' ? std::string("\r\n") : std::string(1, c);
            section += "\r\n";
        }
        text.replace(begin, end + 2 - begin, section);
        WriteTextFile(Ini(), text);
    }

    // Starts the program and points "COM1" at the controller.
    bool StartWithController()
    {
        if (!m_controller.IsRunning() && !m_controller.Start())
            return false;
        if (!Start())
            return false;
        m_app->m_iniFile.SetString("COM", "device1", m_controller.SlavePath(), true);
        m_app->m_iniFile.SetInt("COM", "port", 1, true);
        // The view posts its start-up key release: deliver it now.
        QCoreApplication::sendPostedEvents();
        return true;
    }

    bool OpenLink()
    {
        Frame().OnCommand(ID_SERIAL_CONNECTION);
        return m_app->m_serialCom.IsOpen();
    }

    CChildView& View() { return Frame().View(); }
    COpenGLScene& Scene() { return *View().m_openGL.m_pScene; }

    // A key pressed and released on the main view, each with its own time,
    // as a person types.
    void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyPress(&View(), key, modifiers);
        RunEventsFor(std::chrono::milliseconds(2));
    }
    void Release(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyRelease(&View(), key, modifiers);
        RunEventsFor(std::chrono::milliseconds(2));
    }
    void Tap(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        Press(key, modifiers);
        Release(key, modifiers);
    }

    Vector3 Position() const { return thePlattform->GetPosition(); }
    Vector3 Orientation() const { return thePlattform->GetOrientation(); }
    bool Pressed(int nId) { return Frame().Action(nId)->isChecked(); }
    bool Enabled(int nId)
    {
        Frame().UpdateCommandUI();
        return Frame().Action(nId)->isEnabled();
    }

    CVirtualController m_controller;
};

// Aborts the test program when a step does not end in time: a deadlock
// shows as a failure with its name instead of a test that never ends.
class CWatchdog {
public:
    CWatchdog(std::chrono::seconds limit, const char* what)
        : m_thread([this, limit, what] {
              std::unique_lock<std::mutex> lock(m_mutex);
              if (!m_done.wait_for(lock, limit, [this] { return m_bDone; })) {
                  std::fprintf(stderr, "%s did not end within %lld s\n", what,
                               static_cast<long long>(limit.count()));
                  std::abort();
              }
          })
    {
    }
    ~CWatchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bDone = true;
        }
        m_done.notify_all();
        m_thread.join();
    }

    CWatchdog(const CWatchdog&) = delete;
    CWatchdog& operator=(const CWatchdog&) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_bDone = false;
    std::thread m_thread;  // last: it uses the members above
};
