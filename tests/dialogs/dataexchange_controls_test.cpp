// The exchange with controls that hold no text: check boxes and toggle
// buttons, radio groups, sliders and drop-down lists.

#include "dialogs/dataexchange.h"

#include <gtest/gtest.h>

#include <string>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QRadioButton>
#include <QSlider>

#include "qtapp.h"

namespace {

class DataExchangeControls : public ::testing::Test {
protected:
    DataExchangeControls()
    {
        TheQtApp();
        m_check = Add<QCheckBox>(10);
        for (int i = 0; i < 3; ++i)
            m_radios[i] = Add<QRadioButton>(20 + i);
        m_slider = Add<QSlider>(30);
        m_slider->setRange(0, 200);
        m_combo = Add<QComboBox>(40);
        m_combo->addItems({"GL_AMBIENT", "GL_DIFFUSE"});
    }

    template <typename T>
    T* Add(int nId)
    {
        auto* control = new T(&m_dialog);
        control->setObjectName(QStringLiteral("ctl%1").arg(nId));
        return control;
    }

    QDialog m_dialog;
    QCheckBox* m_check;
    QRadioButton* m_radios[3];
    QSlider* m_slider;
    QComboBox* m_combo;
};

}  // namespace

TEST_F(DataExchangeControls, ShowAndReadBackEveryKind)
{
    const struct {
        int check;
        int radio;
        int slider;
        std::string combo;
    } cases[] = {
        {1, 2, 160, "GL_DIFFUSE"},
        {0, 0, 0, "GL_AMBIENT"},
        {1, -1, 200, "GL_AMBIENT"},  // -1 clears the radio group
    };
    for (const auto& c : cases) {
        int check = c.check;
        int radio = c.radio;
        int slider = c.slider;
        std::string combo = c.combo;
        CDataExchange show(&m_dialog, false);
        show.Check(10, check);
        show.Radio(20, 22, radio);
        show.Slider(30, slider);
        show.ComboText(40, combo);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(m_radios[i]->isChecked(), i == c.radio) << c.radio;
            EXPECT_TRUE(m_radios[i]->autoExclusive());
        }

        check = radio = slider = -5;
        combo = "x";
        CDataExchange read(&m_dialog, true);
        read.Check(10, check);
        read.Radio(20, 22, radio);
        read.Slider(30, slider);
        read.ComboText(40, combo);
        EXPECT_EQ(check, c.check);
        EXPECT_EQ(radio, c.radio);
        EXPECT_EQ(slider, c.slider);
        EXPECT_EQ(combo, c.combo);
    }

    // A text that is not in the list leaves the selection as it is.
    std::string unknown = "GL_SPECULAR";
    CDataExchange(&m_dialog, false).ComboText(40, unknown);
    EXPECT_EQ(m_combo->currentText(), "GL_AMBIENT");
}

TEST_F(DataExchangeControls, MissingControlsLeaveTheFieldsAlone)
{
    int value = 7;
    std::string text = "kept";
    CDataExchange read(&m_dialog, true);
    read.Check(99, value);
    read.Slider(99, value);
    read.ComboText(99, text);
    read.Radio(90, 92, value);  // no button of the group exists: none checked
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(value, -1);
}
