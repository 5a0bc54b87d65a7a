// The servo tester against the demo hexapod's servos, without a link.

#include <QLayout>
#include <QSlider>

#include "demomodelfixture.h"
#include "dialogs/dlgstrgservotester.h"
#include "link/serialcom.h"

namespace {

class ServoTesterDialogTest : public CDemoModelTest {
protected:
    void SetAngles(float fAngle)
    {
        for (int n = 1; n <= 6; ++n)
            FindServo(n)->m_fAngle = fAngle;
    }
    // Where the sliders stand across the window.
    std::vector<int> SliderPlaces(CDlgStrgServoTester& tester)
    {
        tester.layout()->activate();
        std::vector<int> places;
        for (int nId = 24; nId <= 29; ++nId) {
            const auto* slider = tester.findChild<QSlider*>(QStringLiteral("ctl%1").arg(nId));
            places.push_back(slider->mapTo(&tester, QPoint()).x());
        }
        return places;
    }

    CSerialCom m_link;
};

}  // namespace

TEST_F(ServoTesterDialogTest, TheSlidersStayPutWhateverTheAnglesShow)
{
    CDlgStrgServoTester tester(m_link);
    SetAngles(5.0f);
    tester.OpenWindow();
    const std::vector<int> places = SliderPlaces(tester);
    for (float fAngle : {95.0f, 150.0f, -120.0f, 7.0f}) {
        SetAngles(fAngle);
        tester.Refresh();
        EXPECT_EQ(tester.m_nShownAngles[0], static_cast<int>(fAngle));
        EXPECT_EQ(SliderPlaces(tester), places) << fAngle;
    }
}
