#pragma once

#include <array>

// Speed and acceleration limits of one servo, in command units (the values
// 10 to 200 on the wire) per second and per second squared. 0, a negative or
// a non-finite number sets no limit of that kind.
struct servoRate {
    float fSpeed = 0;
    float fAccel = 0;
};

// Turns jumps of the six servo commands into ramps the mechanics can follow.
// From the values each servo was last sent, Step gives the next six values
// toward a target, dt seconds later: no servo moves faster than its speed
// limit or changes its speed faster than its acceleration limit, and each
// brakes in time to stop on its target (a trapezoidal profile).
//
// The wire carries integers, so the shaper keeps each servo's exact position
// and velocity and sends the nearest integer. That rounding alone never
// stalls a ramp: a servo that should move toward its target moves at least
// one unit per step (so a speed limit below one unit per step acts as one
// unit per step). Otherwise no servo changes by more than its speed * dt
// rounded up to the next integer.
//
// - A step that reaches the target gives exactly the target; the servo is at
//   rest there.
// - A servo never passes a target it moves toward: when the target moved
//   closer than the servo can stop for, it brakes harder than its
//   acceleration limit. A servo moving away from its target (the target was
//   moved behind it) brakes at its limit and then turns.
// - A servo without limits, or whose last value is not known, goes straight
//   to its target: there is nothing to ramp from.
// - A dt that is not a positive number moves no limited servo.
//
// Threads: none of its own; a plain value, one user at a time.
class CServoShaper {
public:
    using Values = std::array<int, 6>;
    using Rates = std::array<servoRate, 6>;

    void SetRates(const Rates& rates);
    // True when any servo has a limit.
    bool HasLimits() const;

    // Servo n (0 to 5) was sent this value: it is known, at rest there.
    void SetValue(int nServo, int nValue);
    void SetValues(const Values& values);
    // Every servo at rest where it is (the machine was stopped).
    void Stop();
    // Values last sent; meaningful only for known servos.
    Values LastValues() const;
    bool IsKnown(int nServo) const;

    // The values to send now, dt seconds after the last ones, on the way to
    // the target; they become the last values.
    Values Step(const Values& target, double fSeconds);
    // The same for servo n (0 to 5) alone, toward its single command's
    // target; the other servos keep their values and their motion.
    int StepOne(int nServo, int nTarget, double fSeconds);

private:
    struct servoState {
        bool bKnown = false;
        int nValue = 0;          // last value sent
        double fPosition = 0;    // exact position, within half a unit of nValue
        double fVelocity = 0;    // units per second, signed
    };

    static int StepServo(servoState& servo, const servoRate& rate, int nTarget, double fSeconds);
    // The wire carries whole units: a rounded step is cut back to what the
    // speed allows in the step (one unit at least, so a ramp always moves).
    static void KeepWithinSpeed(servoState& servo, const servoRate& rate, int nBefore, double fSeconds);

    Rates m_rates{};
    std::array<servoState, 6> m_servos{};
};
