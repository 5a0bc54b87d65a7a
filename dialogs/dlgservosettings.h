#pragma once

#include <array>
#include <memory>
#include <string>

#include "dialogs/modelessdialog.h"

class CDataExchange;

namespace Ui {
class CDlgServoSettings;
}

// Dialog 138, "Servoeinstellungen": the geometry and calibration of one servo
// at a time, chosen by name from a sorted list: housing position and
// orientation, lever and strut lengths, start angle, angle correction, which
// of the two angle solutions it uses, and its angle. "Update" (or Enter)
// applies the fields and recomputes the angle for the current platform pose,
// which replaces a typed angle when the pose is reachable; the solution
// buttons act at once. Nothing is sent to the machine. The housing pose is
// shown to two decimals; a field left as shown keeps its exact value.
//
// Opening the window starts at the first servo in name order; without
// servos every control is disabled.
//
// Threads: user-interface thread. Servo changes happen under the motion core's lock,
// so a move on another thread never sees a half-changed servo.
class CDlgServoSettings : public CModelessDialog {
    Q_OBJECT
public:
    enum { IDD = 138 };
    enum {
        IDC_SERVO_LIST = 1115,
        IDC_POSITION_X = 16432,     // to 16434
        IDC_ORIENTATION_A = 16435,  // to 16437
        IDC_ANGLE = 1123,
        IDC_START_ANGLE = 1124,
        IDC_ARM_LENGTH = 1126,
        IDC_LINK_LENGTH = 1127,
        IDC_ANGLE_FACTOR = 1128,
        IDC_SOLUTION_1 = 1159,
        IDC_SOLUTION_2 = 1160,
        IDC_UPDATE = 1122,
    };

    explicit CDlgServoSettings(QWidget* parent = nullptr);
    ~CDlgServoSettings() override;

    void Init();
    // bRead false skips the first reading of the controls: the caller has
    // just read them and found a field without a number, which would only
    // be reported a second time.
    void Refresh(bool bRead = true);
    void Apply();
    // A solution button was clicked.
    void Solution();

public slots:
    // Enter: applies, and the dialog stays open.
    void accept() override;
    void done(int result) override;
    void setVisible(bool visible) override;

private:
    void DoDataExchange(CDataExchange& dx);
    bool UpdateData(bool bSaveAndValidate);
    void RedrawViews();

    std::unique_ptr<Ui::CDlgServoSettings> m_ui;
    bool m_bInitialising = false;

    std::string m_strServo;
    float m_fAngle = 0.0f;
    std::array<float, 3> m_orientation{};
    std::array<float, 3> m_position{};
    float m_fStartAngle = 0.0f;
    float m_fArmLength = 0.0f;
    float m_fLinkLength = 0.0f;
    float m_fAngleFactor = 0.0f;
    int m_nUsedAngle = -1;  // 0 for solution "1", 1 for "2", -1 for none
};
