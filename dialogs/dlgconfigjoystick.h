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
// joystick's values); then the dialog closes. Cancel closes and changes
// nothing.
//
// Threads: the user-interface thread; the joystick's thread reads what OK
// writes (each value in one piece).
class CDlgConfigJoystick : public CModelessDialog {
    Q_OBJECT
public:
    enum { IDD = 151 };
    enum { IDC_TRANSLATION = 1203, IDC_ROTATION = 1204, IDC_PERIOD = 1205 };

    explicit CDlgConfigJoystick(QWidget* parent = nullptr);
    ~CDlgConfigJoystick() override;

    bool& OpenFlag() override { return theJoystickDialogOpen; }

    // bSave true reads the edits into the fields, false shows the fields.
    // False when a field held no number.
    bool DoDataExchange(bool bSave);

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
