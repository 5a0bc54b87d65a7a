#pragma once

#include <array>
#include <memory>
#include <string>

#include "dialogs/modelessdialog.h"

class COpenGLLight;

namespace Ui {
class CDlgLightSettings;
}

// Dialog 134, "Beleuchtung": the scene's lighting master switch, single
// lights on and off, and one GL parameter of one light (ambient, diffuse or
// specular colour, or position) set with three sliders of 0 to 200 steps:
// colours from 0 to 1 in steps of 0.005 (labels in percent), positions from
// -100 to 100 in steps of 1 (labels in mm). " Regler &verbinden" moves the
// three values together; values pushed beyond the bounds are clamped.
//
// Every change reaches the light at once, is drawn at once and is stored in
// the configuration store at once (section of the light's name: "ambient",
// "diffuse", "specular", "position", "active"; "SCENE" "lighting").
// OK, Esc and the close box close the dialog alike.
//
// Threads: user-interface thread only; needs the render context, which it
// makes current itself.
class CDlgLightSettings : public CModelessDialog {
    Q_OBJECT
public:
    enum { IDD = 134 };
    static constexpr int kSliderSteps = 200;

    explicit CDlgLightSettings(QWidget* parent = nullptr);
    ~CDlgLightSettings() override;

    // Fills the light list and starts on the first light and "GL_AMBIENT";
    // runs at every opening.
    void Init();
    // Shows the selected light's state and parameter.
    void Refresh();

    // The slider position of a value of the parameter shown: the nearest
    // step, held at the slider's ends.
    int SliderPosition(float value) const;

    // The label text of a value: "R= 80 %", "PosY: -20 mm".
    static std::string ValueLabel(const char* label, float value, float factor, const char* unit);

    COpenGLLight* m_pLight = nullptr;
    std::array<float, 4> m_values{};
    float m_fSliderBase = 0.0f;
    float m_fSliderStep = 0.0f;
    float m_fMaximum = 0.0f;
    float m_fMinimum = 0.0f;
    int m_nParameter = 0;
    int m_nLightNumber = 0;
    std::string m_strLightName;      // 1077
    std::string m_strParameterName;  // 1078
    int m_nLinked = 0;               // 1076
    std::array<int, 3> m_sliderPositions{};  // 24, 25, 26

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void UpdateData(bool bSaveAndValidate);
    void OnSelectionChanged();
    void Slide(int nSlider);
    void Activate();
    void Master();
    bool Lighting() const;

    std::unique_ptr<Ui::CDlgLightSettings> m_pUi;
    bool m_bUpdating = false;  // sliders moved by the dialog itself
};
