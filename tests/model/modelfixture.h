#pragma once

#include <gtest/gtest.h>

#include "config/inifile.h"
#include "support/fakesound.h"
#include "model/hexapod.h"
#include "model/plattform.h"
#include "model/servo.h"
#include "sceneobjects/openglobject.h"
#include "testhexapod.h"

// A fresh store (it becomes theIniFile) and a counting sound per test; the
// hexapod and the parts a test made itself are destroyed afterwards, which
// empties the model's process-wide lists.
class ModelTest : public testing::Test {
protected:
    void SetUp() override { SetSound(&sound); }

    void TearDown() override
    {
        SetSound(nullptr);
        DestroyHexapod();
        while (!theServos.empty())
            delete theServos.back();
        delete thePlattform;
        while (!theObjects.empty())
            delete theObjects.back();
    }

#ifdef KELMARIND_EXAMPLES_DIR
    // The demo's configuration into the store, which then writes nothing back.
    bool ReadDemo()
    {
        ini.SetFileName(KELMARIND_EXAMPLES_DIR "/Kelmarind.ini");
        const bool bRead = ini.ReadFile();
        ini.SetFileName("");
        return bRead;
    }
#endif

    CIniFile ini;
    CFakeSound sound;
};

// The plausible hexapod of testhexapod.h, built as the scene builds it.
class HexapodModelTest : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        WriteHexapod(ini);
        CreateHexapod();
        ASSERT_EQ(theServos.size(), 6u);
    }
};
