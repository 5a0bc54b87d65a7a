#pragma once

#include <gtest/gtest.h>

#include "support/windowmanager.h"

// openbox on the display for the whole test program, started before the
// first window: maximising and full screen need a window manager.
class CWindowManagerEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(m_wm.Start()) << "openbox did not start (scripts/setup.sh installs it)"; }
    void TearDown() override { m_wm.Stop(); }

private:
    CWindowManager m_wm;
};
