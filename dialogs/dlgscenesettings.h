#pragma once

#include <array>
#include <memory>
#include <string>

#include "dialogs/modelessdialog.h"

class QTimer;
struct Vector3;

namespace Ui {
class CDlgSceneSettings;
}

// Dialog 132, "Szeneneinstellungen": seven flat toggle buttons switch the
// grids, the mouse markers and the three debug drawings (bits of the scene's
// m_showFlags) at once; the five scene colours are set with three sliders of
// 0 to 100 (red, green, blue in hundredths, shown truncated), labelled "R",
// "G", "B", each with its value beside it ("28 %").
//
// While the window is up it follows m_showFlags changed elsewhere and redraws
// ten times a second (timer 104), except while its colour list is dropped
// down. Choosing "Navigationsmarker" shows all four mouse markers at once.
// Closing stores what it shows in section "SCENE" (the file itself is
// written later), whichever way it is closed, and so does the closing of the
// main window while the dialog is open.
//
// Threads: user-interface thread only.
class CDlgSceneSettings : public CModelessDialog {
    Q_OBJECT
public:
    enum { IDD = 132 };
    enum { IDT_REFRESH = 104, kRefreshPeriodMs = 100 };

    explicit CDlgSceneSettings(QWidget* parent = nullptr);
    ~CDlgSceneSettings() override;

    void Refresh();

    // Fields exchanged with the controls.
    int m_nGridXz = 0;           // 1036
    int m_nGridXy = 0;           // 1035
    int m_nGridYz = 0;           // 1037
    int m_nMarkers = 0;          // 1040
    int m_nServoDebug = 0;       // 1038
    int m_nPlattformDebug = 0;   // 1039
    int m_nLinkDebug = 0;        // 1041
    std::array<int, 3> m_sliderPositions{};  // 24, 25, 26
    std::string m_strColorName;  // 1048

protected:
    // Watches the colour list's popup and the closing of the parent window.
    bool eventFilter(QObject* watched, QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void UpdateData(bool bSaveAndValidate);
    void OnToggle(int nId);
    void OnColorSelected();
    void Colour(int nSlider);
    // The sliders' positions in the value labels beside them.
    void ShowValues();
    void Close();
    // The scene colour named by m_strColorName, or null.
    Vector3* ChosenColor() const;

    std::unique_ptr<Ui::CDlgSceneSettings> m_pUi;
    QTimer* m_pTimer;
    bool m_bUpdating = false;  // sliders moved by the dialog itself
};
