#pragma once

#include <functional>
#include <memory>
#include <vector>

class CPlattform;
class CServo;

// The hexapod model, built from the configuration store and owning its
// parts: the platform when section "plattform" exists, then one servo for
// each existing section "servo1" to "servo6", in this order. Servos take
// their numbers from their place in theServos, so a gap shifts the numbers.
// The parts register themselves as thePlattform and in theServos, where the
// rest of the system finds them; they go when the hexapod is destroyed.
//
// The process has one (TheHexapod): the program's scene builds it at
// start-up and destroys it when it stores itself; tools, benchmarks and
// tests without a scene use CreateHexapod and DestroyHexapod.
//
// Threads: built and destroyed on one thread; each part is made and deleted
// under the motion core's lock when a core exists, so a mover on another
// thread sees the hexapod with or without that part, never half of it.
class CHexapod {
public:
    CHexapod();
    ~CHexapod();

    CHexapod(const CHexapod&) = delete;
    CHexapod& operator=(const CHexapod&) = delete;

    // The platform and the servos, as at start-up.
    void Build();
    // The platform alone, when section "plattform" exists.
    void BuildPlattform();
    // The servos alone; beforeServo(n) runs before servo n is made (the
    // scene shows its progress there). When a servo cannot reach the
    // platform's start pose, the user is told (a warning naming it).
    void BuildServos(const std::function<void(int)>& beforeServo = {});
    // Deletes the servos, the last first, then the platform, and with them
    // their scene objects.
    void Destroy();

private:
    std::unique_ptr<CPlattform> m_pPlattform;
    std::vector<std::unique_ptr<CServo>> m_servos;
};

CHexapod& TheHexapod();
// TheHexapod().Build() and TheHexapod().Destroy().
void CreateHexapod();
void DestroyHexapod();
