#include "link/servoshaper.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// A limit as set, or 0 for none.
double Limit(float fValue)
{
    return std::isfinite(fValue) && fValue > 0 ? fValue : 0.0;
}

// The fastest a servo may move toward a target this far away and still stop
// on it, braking by fAccel * fSeconds per step. The stepwise form of
// sqrt(2 * accel * distance): with it, braking from one step to the next
// never needs more than the acceleration limit.
double BrakingSpeed(double fDistance, double fAccel, double fSeconds)
{
    const double fHalfStep = fAccel * fSeconds / 2;
    return std::sqrt(fHalfStep * fHalfStep + 2 * fAccel * fDistance) - fHalfStep;
}

}  // namespace

void CServoShaper::SetRates(const Rates& rates)
{
    m_rates = rates;
}

bool CServoShaper::HasLimits() const
{
    return std::any_of(m_rates.begin(), m_rates.end(),
                       [](const servoRate& rate) { return Limit(rate.fSpeed) > 0 || Limit(rate.fAccel) > 0; });
}

void CServoShaper::SetValue(int nServo, int nValue)
{
    if (nServo < 0 || nServo >= static_cast<int>(m_servos.size()))
        return;
    m_servos[static_cast<std::size_t>(nServo)] = servoState{true, nValue, static_cast<double>(nValue), 0.0};
}

void CServoShaper::SetValues(const Values& values)
{
    for (std::size_t i = 0; i < values.size(); ++i)
        SetValue(static_cast<int>(i), values[i]);
}

void CServoShaper::Stop()
{
    for (servoState& servo : m_servos) {
        servo.fPosition = servo.nValue;
        servo.fVelocity = 0;
    }
}

CServoShaper::Values CServoShaper::LastValues() const
{
    Values values{};
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = m_servos[i].nValue;
    return values;
}

bool CServoShaper::IsKnown(int nServo) const
{
    return nServo >= 0 && nServo < static_cast<int>(m_servos.size()) && m_servos[static_cast<std::size_t>(nServo)].bKnown;
}

CServoShaper::Values CServoShaper::Step(const Values& target, double fSeconds)
{
    Values next{};
    for (std::size_t i = 0; i < next.size(); ++i)
        next[i] = StepOne(static_cast<int>(i), target[i], fSeconds);
    return next;
}

int CServoShaper::StepOne(int nServo, int nTarget, double fSeconds)
{
    if (nServo < 0 || nServo >= static_cast<int>(m_servos.size()))
        return nTarget;
    servoState& servo = m_servos[static_cast<std::size_t>(nServo)];
    const servoRate& rate = m_rates[static_cast<std::size_t>(nServo)];
    const bool bKnown = servo.bKnown;
    const int nBefore = servo.nValue;
    const int nValue = StepServo(servo, rate, nTarget, fSeconds);
    if (!bKnown)
        return nValue;
    KeepWithinSpeed(servo, rate, nBefore, fSeconds);
    return servo.nValue;
}

void CServoShaper::KeepWithinSpeed(servoState& servo, const servoRate& rate, int nBefore, double fSeconds)
{
    const double fSpeed = Limit(rate.fSpeed);
    if (fSpeed == 0 || !std::isfinite(fSeconds) || fSeconds <= 0)
        return;
    const int nMax = std::max(1, static_cast<int>(std::floor(fSpeed * fSeconds + 1e-9)));
    const int nChange = servo.nValue - nBefore;
    if (std::abs(nChange) <= nMax)
        return;
    const int nDirection = nChange > 0 ? 1 : -1;
    servo.nValue = nBefore + nDirection * nMax;
    servo.fPosition = servo.nValue;
    servo.fVelocity = nDirection * nMax / fSeconds;
}

int CServoShaper::StepServo(servoState& servo, const servoRate& rate, int nTarget, double fSeconds)
{
    const auto arrive = [&servo, nTarget] {
        servo = servoState{true, nTarget, static_cast<double>(nTarget), 0.0};
        return nTarget;
    };
    const double fSpeed = Limit(rate.fSpeed);
    const double fAccel = Limit(rate.fAccel);
    if (!servo.bKnown || (fSpeed == 0 && fAccel == 0))
        return arrive();
    if (!std::isfinite(fSeconds) || fSeconds <= 0)
        return servo.nValue;
    const double fOffset = nTarget - servo.fPosition;
    if (fOffset == 0)
        return arrive();

    // Speeds along the way to the target; negative is away from it.
    const double fDirection = fOffset > 0 ? 1.0 : -1.0;
    const double fDistance = std::fabs(fOffset);
    double fNext = std::numeric_limits<double>::infinity();
    if (fSpeed > 0)
        fNext = fSpeed;
    if (fAccel > 0) {
        const double fToward = servo.fVelocity * fDirection;
        fNext = std::min({fNext, fToward + fAccel * fSeconds, BrakingSpeed(fDistance, fAccel, fSeconds)});
    }
    if (fSpeed > 0)
        fNext = std::max(fNext, -fSpeed);
    if (fNext * fSeconds >= fDistance)
        return arrive();

    servo.fPosition += fDirection * fNext * fSeconds;
    servo.fVelocity = fDirection * fNext;
    int nValue = static_cast<int>(std::floor(servo.fPosition + 0.5));
    if (fNext > 0) {
        if (nValue == servo.nValue) {
            nValue += static_cast<int>(fDirection);
            servo.fPosition = nValue;
        }
        if ((nTarget - nValue) * fDirection <= 0)
            return arrive();
    }
    servo.nValue = nValue;
    return nValue;
}
