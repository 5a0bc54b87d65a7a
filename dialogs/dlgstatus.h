#pragma once

#include <memory>
#include <string>

#include <QDialog>

#include "scene/statusdialog.h"

namespace Ui {
class CDlgStatus;
}

// The small progress window that shows what the program loads at start-up:
// two centred lines, no buttons, no parent window. There is one in the
// process; it is theStatusDialog from its construction to its destruction.
//
// The program is busy loading while the window is up, so every change is
// painted at once instead of waiting for the event loop.
//
// Threads: user-interface thread only.
class CDlgStatus : public QDialog, public IStatusDialog {
    Q_OBJECT
public:
    enum { IDD = 141 };

    CDlgStatus();
    ~CDlgStatus() override;

    // Shows the window with both lines "none", unless it is shown already.
    void ShowStatus() override;
    void HideStatus() override;
    void SetTextA(const std::string& text) override;
    void SetTextB(const std::string& text) override;

    bool IsShown() const { return m_bShown; }

    std::string m_strTextA;
    std::string m_strTextB;

private:
    // Copies the fields into the two lines and paints them.
    void UpdateData();

    std::unique_ptr<Ui::CDlgStatus> m_pUi;
    bool m_bShown = false;
};
