#pragma once

#include <memory>

#include "dialogs/modelessdialog.h"

class QTimer;

namespace Ui {
class CDlgSceneNavigation;
}

// Dialog 133, "SzenenViewpoints": the mouse navigation mode (radio buttons
// 1043 to 1045, kept in step with the tool bar, F2 to F4 and the mouse
// buttons by timer 105), the four user viewpoints A to D (recall with
// "Viewpoint A" to "Viewpoint D", store the camera with "Set", in memory) and
// eight standard viewpoints. Closing stores the four viewpoints in sections
// "SCENE_VP_A" to "SCENE_VP_D" (the file itself is written later), whichever
// way it is closed, and so does the closing of the main window while the
// dialog is open, so no viewpoint set with "Set" is lost at exit.
//
// Threads: user-interface thread only.
class CDlgSceneNavigation : public CModelessDialog {
    Q_OBJECT
public:
    enum { IDD = 133 };
    enum { IDT_SYNC = 105, kSyncPeriodMs = 100 };

    explicit CDlgSceneNavigation(QWidget* parent = nullptr);
    ~CDlgSceneNavigation() override;

    // Shows the scene's mouse mode.
    void Sync();

    int m_nMouseChoice = -1;  // radio group 1043: 0, 1, 2, or -1 for none

protected:
    // Watches the closing of the parent window.
    bool eventFilter(QObject* watched, QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void UpdateData(bool bSaveAndValidate);
    void OnMouseChoice();
    void OnRecall(int nViewpoint);
    void OnSet(int nViewpoint);
    void OnStandard(int nIndex);
    void Close();

    std::unique_ptr<Ui::CDlgSceneNavigation> m_pUi;
    QTimer* m_pTimer;
};
