#pragma once

#include <array>
#include <memory>

#include "dialogs/modelessdialog.h"

class CSerialCom;
class QAbstractSlider;
class QTimer;

namespace Ui {
class CDlgStrgServoTester;
}

// Dialog 131, "Servotester": connects and disconnects the link and drives
// each servo directly with a vertical slider (24 to 29 for servos 1 to 6,
// positions 0 to 190, 0 at the top), bypassing the platform. The odd-numbered
// sliders give the angle as their position, the even-numbered servos' sliders
// (25, 27, 29) as 190 minus it, so neighbouring servos move in opposite
// directions for the same slider movement. The texts 32 to 37 show the angles
// in whole degrees.
//
// The sliders follow the angles computed elsewhere: every 300 ms (timer 102),
// and every 100 ms (timer 101) once the link has been open while the window
// is up.
//
// A slider step or drag sets the servo's angle and sends its one command
// through the motion core, under its lock (refused while the emergency stop
// holds), so it never lands inside another mover's batch. The next move of the platform recomputes and overwrites the angles.
//
// With speed limits the link ramps the servo to its new angle as it ramps a
// pose: the slider stands where the user put it, and the text below it
// shows the angle the machine was sent on the way there.
//
// Threads: user-interface thread only.
class CDlgStrgServoTester : public CModelessDialog {
    Q_OBJECT
public:
    enum { IDD = 131 };
    enum { IDT_FAST = 101, IDT_SLOW = 102, kFastPeriodMs = 100, kSlowPeriodMs = 300 };
    static constexpr int kMaxPosition = 190;

    CDlgStrgServoTester(CSerialCom& link, QWidget* parent = nullptr);
    ~CDlgStrgServoTester() override;

    // Status, button, enabled states, and the sliders of servos whose angle
    // changed.
    void Refresh();

    // The angle a position of slider nIndex (0 to 5 for servos 1 to 6) means,
    // and back (the same mirror).
    static int AngleOfPosition(int nIndex, int nPosition);

    // The angles shown below the sliders (texts 32 to 37).
    std::array<int, 6> m_nShownAngles{};
    // The angles the sliders stand at.
    std::array<int, 6> m_nSliderAngles{};

protected:
    // Opening (by the frame) starts afresh; every way of closing stops the
    // timers.
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void OnConnect();
    void OnSliderAction(int nIndex, int nAction);
    // The sliders at the servos' angles, the texts at the machine's.
    void FollowServos();
    void ShowAngle(int nIndex, int nAngle);
    void PlaceSlider(int nIndex, int nAngle);

    CSerialCom& m_link;
    std::unique_ptr<Ui::CDlgStrgServoTester> m_pUi;
    std::array<QAbstractSlider*, 6> m_sliders{};
    QTimer* m_pFastTimer;
    QTimer* m_pSlowTimer;
};
