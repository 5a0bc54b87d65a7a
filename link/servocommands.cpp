#include "link/servocommands.h"

#include <cmath>
#include <cstdio>

#include "link/serialcom.h"
#include "model/servo.h"

int CommandValue(const CServo& servo)
{
    const double angle = servo.m_fAngle;
    const double lo = std::trunc(static_cast<double>(servo.m_fMinValue));
    const double hi = std::trunc(static_cast<double>(servo.m_fMaxValue));

    double value = std::trunc(static_cast<double>(servo.m_fAngleFactor) / 90.0 * angle + servo.m_fMinValue);
    if (angle > 270.0)
        value = lo;
    else if (angle > 180.0)
        value = hi;
    // Clamp before converting: a NaN or a huge value must never reach the
    // float-to-integer conversion, whose result would be undefined.
    if (std::isnan(value) || lo > value)
        value = lo;
    if (hi < value)
        value = hi;
    return static_cast<int>(value);
}

std::string FormatServoCommand(const CServo& servo)
{
    char text[32];
    std::snprintf(text, sizeof text, "(m%d%03d)", servo.m_nNumber - 1, CommandValue(servo));
    return text;
}

int BuildServoBatch(std::string& batch)
{
    batch.clear();
    for (int number = 1; number <= 6; ++number) {
        CServo* servo = FindServo(number);
        if (!servo || !servo->ComputeAngle())
            return number;
        batch += FormatServoCommand(*servo);
    }
    return 0;
}

void SendServo(CSerialCom& link, const CServo& servo)
{
    if (!link.IsOpen())
        return;
    const std::string command = FormatServoCommand(servo);
    link.QueueBytes(command.data(), command.size());
}

bool SendAllServos(CSerialCom& link)
{
    if (!link.IsOpen())
        return false;
    std::string batch;
    if (BuildServoBatch(batch) != 0)
        return false;
    return link.QueueBatch(batch);
}
