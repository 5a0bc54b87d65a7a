#pragma once

#include <array>
#include <memory>

#include "dialogs/modelessdialog.h"

class CDataExchange;
class CSerialCom;
class QTimer;

namespace Ui {
class CDlgPlattformSettings;
}

// Dialog 139, "Plattfomeinstellungen": the platform's pose typed into six
// edits or set with six sliders, the coordinates of one link point at a time
// (platform coordinates) and the two increments of the keyboard moves.
// Every change goes to the platform at once; the six servo angles are then
// recomputed, and sent to the machine one servo at a time when all six can
// reach the pose. Poses set here are not recorded.
//
// Sliders: X and Z span -10 to +10, Y 5 to 25 (steps of 0.1), A, B and C
// -50 to +50 degrees (steps of 1). A value outside a slider's range shows
// the slider at its end. The platform follows a slider while it is dragged.
//
// The pose and the link point are shown to two decimals. A field whose text
// is left as shown keeps its exact value: "Update" and the sliders change
// only what the user typed or slid.
//
// Opening the window (OpenWindow or show) reads the platform anew. Enter
// applies the edits and leaves the dialog open; Esc and the close box close
// it and redraw the views.
//
// Threads: user-interface thread. Changes of the pose, the link points and
// the increments go through the motion core (its lock, its emergency stop
// and bounds, its link output), so a playback or joystick move never sees
// half a change.
class CDlgPlattformSettings : public CModelessDialog {
    Q_OBJECT
public:
    enum { IDD = 139 };
    enum {
        IDC_POSITION_X = 16384,       // to 16386
        IDC_ORIENTATION_A = 16387,    // to 16389
        IDC_LINKPOINT_LIST = 1152,
        IDC_LINKPOINT_X = 16416,      // to 16418
        IDC_SLIDER_X = 16400,         // X, Y, Z, A, B, C to 16405
        IDC_INCR_TRANSLATION = 1136,
        IDC_INCR_ROTATION = 1137,
        IDC_UPDATE = 1151,
    };

    // The pose goes to the machine through the motion core's output; the
    // link argument is kept for the frame, which hands every dialog its link.
    explicit CDlgPlattformSettings(QWidget* parent = nullptr);
    CDlgPlattformSettings(CSerialCom& link, QWidget* parent = nullptr);
    ~CDlgPlattformSettings() override;

    // Slider position from a value and back, for slider index 0 to 5
    // (X, Y, Z, A, B, C). The position is truncated toward zero.
    int SliderPosition(int nSlider, float value) const;
    float SliderValue(int nSlider, int nPosition) const;

    void Init();
    // bRead false skips the first reading of the controls: the caller has
    // just read them and found a field without a number, which would only
    // be reported a second time.
    void Refresh(bool bRead = true);
    void Apply();
    // A slider event: the pose in the six edits, with the slider's component
    // from its position, goes to the platform. bEnd is the end of scrolling
    // (a drag or a click on the handle released): the edits go as they stand.
    void Slide(int nSlider, bool bEnd);
    // Shows the pose anew when the platform moved (keys, keypad, a playback)
    // since it was last shown, unless the user is editing a field: a field
    // changed since then keeps what was typed. The dialog's own timer calls
    // it while the dialog is shown.
    void FollowPose();
    static constexpr int kFollowPeriodMs = 100;

public slots:
    // Enter: applies, and the dialog stays open.
    void accept() override;
    void done(int result) override;
    void setVisible(bool visible) override;

private:
    void DoDataExchange(CDataExchange& dx);
    bool UpdateData(bool bSaveAndValidate);
    // Computes all six angles; sends the six servos only when all are reachable.
    void RedrawViews();

    // True while a field holds text typed since the pose was last shown.
    bool Editing() const;

    std::unique_ptr<Ui::CDlgPlattformSettings> m_ui;
    bool m_bInitialising = false;
    QTimer* m_pFollowTimer = nullptr;
    unsigned long m_nShownGeneration = 0;  // the motion core's, when the pose was last shown

    std::array<float, 3> m_position{};
    std::array<float, 3> m_orientation{};
    std::array<float, 3> m_linkPoint{};
    float m_fIncrTranslation = 0.0f;
    float m_fIncrRotation = 0.0f;
    int m_nLinkPoint = 0;
    std::array<int, 6> m_sliderPositions{};
    std::array<float, 3> m_sliderCentres{};
};
