#pragma once

#include <string>

class CSerialCom;
class CServo;

// The servo command protocol. The controller takes one ASCII command per
// servo, "(m" + (servo number - 1) + three-digit value + ")", for example
// "(m0105)" for servo 1 at value 105; a pose is the six commands of servos 1
// to 6 in one write of 42 bytes.
//
// Threads: no lock of their own. Each reads the servos (BuildServoBatch and
// SendAllServos also compute their angles from the platform), so it may be
// called from any thread that holds the motion core's lock: the core's output
// (CLinkMotionOutput) on whichever thread moves the platform,
// CMotionCore::Read for a servo's value, CMotionCore::DirectSend for a
// dialog's own sends. Handing the text to the link needs no more than that
// (link/serialcom.h).

constexpr int kServoCommandLength = 7;
constexpr int kServoBatchLength = 6 * kServoCommandLength;

// The servo's angle as a command value within its range (10 to 200): linear
// from 0 to 180 degrees, the upper end up to 270, the lower end above that.
// Defined for every angle and factor: NaN gives the lower end, values beyond
// the range the nearer end.
int CommandValue(const CServo& servo);

// The servo's 7-character command text.
std::string FormatServoCommand(const CServo& servo);

// Computes the angles of servos 1 to 6 for the platform's current pose and
// fills batch with their 42 characters. Returns 0 when all six are reachable,
// otherwise the number of the first servo that is missing or cannot reach the
// pose (the servos after it keep their angles and batch is incomplete).
int BuildServoBatch(std::string& batch);

// Hands one servo's command to the link while it is open, after everything
// handed over before it; nothing when closed. Never waits for the line. With
// speed limits the link ramps the servo to it as it ramps a pose.
void SendServo(CSerialCom& link, const CServo& servo);

// While the link is open: computes the six angles and hands the batch to the
// link, which writes it in one write when the line can carry it (a newer pose
// may replace it before that). Never waits for the line. False when the link
// is closed (nothing computed) or when a servo is missing or unreachable
// (nothing sent); a failed write is reported by the link itself.
bool SendAllServos(CSerialCom& link);
