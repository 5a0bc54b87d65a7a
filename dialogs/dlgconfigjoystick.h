#pragma once

#include <memory>

#include "dialogs/modelessdialog.h"

namespace Ui {
class CDlgConfigJoystick;
}

// The open flag of this dialog is process-wide: other parts of the program
// look at it to know whether the dialog is up.
extern bool theJoystickDialogOpen;

// Dialog 151, "Konfiguration des Joysticks": the joystick's translation and
// rotation speeds (edits 1203, 1204) and its polling period in ms (1205,
// digits only). Before every exchange the fields take the joystick's
// current values, so the edits show what the joystick does now. OK reads
// the edits and gives the joystick what was read (a field that holds no
// number shows its message, and it and the fields after it keep the
// joystick's values); then the dialog closes. A number outside its range
// (speeds 0 to kMaximumFactor, period 0 to kMaximumPeriod ms) is refused:
// its message, the focus on the field, nothing given to the joystick, and
// the dialog stays open. Cancel closes and changes nothing.
//
// Threads: the user-interface thread; the joystick's thread reads what OK
// writes (each value in one piece).
class CDlgConfigJoystick : public CModelessDialog {
    Q_OBJECT
public:
    enum { IDD = 151 };
    enum { IDC_TRANSLATION = 1203, IDC_ROTATION = 1204, IDC_PERIOD = 1205 };
    // A speed s gives e^s - 1 steps per poll at full deflection: beyond 10
    // a touch of the stick throws the platform to its bounds. A period of
    // 0 polls without pause; beyond a second the stick no longer steers.
    static constexpr float kMaximumFactor = 10.0f;
    static constexpr int kMaximumPeriod = 1000;

    explicit CDlgConfigJoystick(QWidget* parent = nullptr);
    ~CDlgConfigJoystick() override;

    bool& OpenFlag() override { return theJoystickDialogOpen; }

    // bSave true reads the edits into the fields, false shows the fields.
    // False when a field held no number or one outside its range; bSave
    // with pOutOfRange tells which.
    bool DoDataExchange(bool bSave, bool* pOutOfRange = nullptr);

    float m_fTranslation = 1.0f;
    float m_fRotation = 1.0f;
    int m_nPeriod = 1;

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::CDlgConfigJoystick> m_ui;
};
