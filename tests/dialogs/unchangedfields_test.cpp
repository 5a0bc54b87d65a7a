// Values that go through the platform and servo dialogs untouched come back
// bit for bit, whatever the user does with the other fields: the fields show
// them rounded or to six digits only.

#include <bit>
#include <cstdint>
#include <functional>

#include <QPushButton>
#include <QSlider>
#include <QTest>

#include "demomodelfixture.h"
#include "dialogs/dlgplattformsettings.h"
#include "dialogs/dlgservosettings.h"

namespace {

class UnchangedFieldsTest : public CDemoModelTest {
protected:
    void TearDown() override
    {
        m_plattform.CloseWindow();
        m_servos.CloseWindow();
        CDemoModelTest::TearDown();
    }

    static std::uint32_t Bits(float value) { return std::bit_cast<std::uint32_t>(value); }

    CDlgPlattformSettings m_plattform;
    CDlgServoSettings m_servos;
};

}  // namespace

TEST_F(UnchangedFieldsTest, AValueNotEditedComesBackBitForBit)
{
    CPlattform& p = *thePlattform;
    CServo& servo1 = *FindServoByName("servo1");
    auto point = [&p](int i) {
        Vector3 v;
        p.GetLocalLinkPoint(1, v);
        return i == 0 ? v.x : i == 1 ? v.y : v.z;
    };
    auto click = [](QWidget& dialog, int nId) {
        dialog.findChild<QPushButton*>(QStringLiteral("ctl%1").arg(nId))->click();
    };
    auto slide = [this](int nSlider, int nPosition) {
        Control<QSlider>(m_plattform, CDlgPlattformSettings::IDC_SLIDER_X + nSlider)->setValue(nPosition);
    };
    auto updatePlattform = [&] { click(m_plattform, CDlgPlattformSettings::IDC_UPDATE); };
    auto enterPlattform = [this] { QTest::keyClick(&m_plattform, Qt::Key_Return); };
    auto updateServo = [&] { click(m_servos, CDlgServoSettings::IDC_UPDATE); };
    auto enterServo = [this] { QTest::keyClick(&m_servos, Qt::Key_Return); };

    const struct {
        const char* what;
        CModelessDialog* dialog;
        float value;                             // shown as
        std::function<void(float)> set;          // into the model before the dialog opens
        std::function<float()> get;
        std::function<void()> act;               // what the user does with the dialog
    } rows[] = {
        {"link point 1 x (-5.14), Update", &m_plattform, -5.142f,
         [&](float v) { p.SetLocalLinkPoint(1, {v, 0, 6.128f}); }, [&] { return point(0); }, updatePlattform},
        {"link point 1 z (6.13), Enter", &m_plattform, 6.128f,
         [&](float v) { p.SetLocalLinkPoint(1, {-5.142f, 0, v}); }, [&] { return point(2); }, enterPlattform},
        {"position x (0.12), Update", &m_plattform, 0.123456f,
         [&](float v) { p.SetPosition({v, 21, 0}); }, [&] { return p.GetPosition().x; }, updatePlattform},
        {"position x (0.12), the B slider moved", &m_plattform, 0.123456f,
         [&](float v) { p.SetPosition({v, 21, 0}); }, [&] { return p.GetPosition().x; }, [&] { slide(4, 55); }},
        {"orientation C (1.23), the X slider moved", &m_plattform, 1.23456f,
         [&](float v) { p.SetOrientation({0, 0, v}); }, [&] { return p.GetOrientation().z; }, [&] { slide(0, 110); }},
        {"translation increment (0.333333), Update", &m_plattform, 1.0f / 3.0f,
         [&](float v) { p.m_fIncrTranslation = v; }, [&] { return p.m_fIncrTranslation; }, updatePlattform},
        {"rotation increment (0.666667), Enter", &m_plattform, 2.0f / 3.0f,
         [&](float v) { p.m_fIncrRotation = v; }, [&] { return p.m_fIncrRotation; }, enterPlattform},
        {"servo position y (two decimals), Update", &m_servos, servo1.m_position.y + 0.001234f,
         [&](float v) { servo1.m_position.y = v; }, [&] { return servo1.m_position.y; }, updateServo},
        {"servo orientation A (two decimals), Enter", &m_servos, servo1.m_orientation.x + 0.005678f,
         [&](float v) { servo1.m_orientation.x = v; }, [&] { return servo1.m_orientation.x; }, enterServo},
        {"lever arm (six digits), Update", &m_servos, servo1.m_fArmLength + 0.0001234f,
         [&](float v) { servo1.m_fArmLength = v; }, [&] { return servo1.m_fArmLength; }, updateServo},
        {"strut length (six digits), Update", &m_servos, servo1.m_fLinkLength + 0.0001234f,
         [&](float v) { servo1.m_fLinkLength = v; }, [&] { return servo1.m_fLinkLength; }, updateServo},
        {"start angle (six digits), Enter", &m_servos, 45.0f + 1.0f / 3.0f,
         [&](float v) { servo1.m_fStartAngle = v; }, [&] { return servo1.m_fStartAngle; }, enterServo},
        {"angle correction (six digits), Update", &m_servos, 1234.5678f,
         [&](float v) { servo1.m_fAngleFactor = v; }, [&] { return servo1.m_fAngleFactor; }, updateServo},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        r.set(r.value);
        ASSERT_EQ(Bits(r.get()), Bits(r.value));
        r.dialog->OpenWindow();
        r.act();
        r.act();
        EXPECT_EQ(Bits(r.get()), Bits(r.value)) << r.get() << " instead of " << r.value;
        r.dialog->CloseWindow();
    }
    EXPECT_EQ(m_box.Count(), 0u);
}
