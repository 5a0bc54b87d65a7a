#include "link/servocommands.h"

#include <cmath>

#include "link/serialcom.h"
#include "link/standardencoder.h"
#include "model/servo.h"

int CommandValue(const CServo& servo)
{
    return ServoCommandValue(servo.m_fAngle, servo.m_fMinValue, servo.m_fMaxValue, servo.m_fAngleFactor);
}

std::string FormatServoCommand(const CServo& servo)
{
    return StandardServoCommand(servo.m_nNumber - 1, CommandValue(servo));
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
    link.QueueServoCommand(command);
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
