// The link's writer against a virtual controller on a real pseudo-terminal,
// most of it at the real line speed (960 bytes per second): the machine
// follows the newest pose, nothing is split or reordered, and closing or
// losing the line never hangs.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "config/inifile.h"
#include "fakemessagebox.h"
#include "link/linkmotionoutput.h"
#include "link/serialcom.h"
#include "link/servocommands.h"
#include "model/hexapod.h"
#include "model/motioncore.h"
#include "support/servobatches.h"
#include "support/waituntil.h"
#include "tools/virtualcontroller/virtualcontroller.h"

using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;
using Values = std::array<int, 6>;

const std::string kWriteError = "CSerialCom::WriteByte()\n\nFehler beim Schreiben.";

// The demo hexapod, its link open to a controller; every pose handed to the
// link is noted, so a test knows what the machine should end up with.
class LinkWriterTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        m_link.ClosePort();
        DestroyHexapod();
    }

    void Open(bool bCoalesce, unsigned nBytesPerSecond)
    {
        m_ini.SetFileName(KELMARIND_EXAMPLES_DIR "/Kelmarind.ini");
        ASSERT_TRUE(m_ini.ReadFile());
        m_ini.SetFileName("");  // never write the example back
        if (!bCoalesce)
            m_ini.SetInt("COM", "coalesce", 0, true);
        CreateHexapod();
        ASSERT_TRUE(m_controller.Start(nBytesPerSecond));
        m_ini.SetString("COM", "device1", m_controller.SlavePath(), true);
        ASSERT_TRUE(m_link.OpenPort(1));
    }

    // The link open to a controller that has stopped reading, with m_flood
    // on the line, far beyond the pseudo-terminal's buffer: the line takes
    // nothing more and the writer waits in the middle of a write.
    void OpenStuck(bool bCoalesce)
    {
        Open(bCoalesce, 0);
        m_controller.PauseReading(true);
        ASSERT_TRUE(m_link.QueueBytes(m_flood.data(), m_flood.size()));
        ASSERT_TRUE(WaitUntil([this] { return m_link.LineStats().nLagMs == 0; })) << "the flood was not taken";
    }

    // Moves the platform along a smooth path at the given rate, as a held
    // key, the joystick or a playback does. Returns when the last move is made.
    void Flood(int nMovesPerSecond, std::chrono::milliseconds duration)
    {
        const int count = static_cast<int>(nMovesPerSecond * duration.count() / 1000);
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < count; ++i) {
            std::this_thread::sleep_until(start + i * std::chrono::microseconds(1000000 / nMovesPerSecond));
            const float t = static_cast<float>(i) * 0.05f;
            m_core.MoveTo(1, 3.0f * std::sin(t), 21.0f + std::cos(t * 0.7f), 2.0f * std::sin(t * 1.3f), 0, 0, 0);
        }
        m_lastRequest = Clock::now();
    }

    // Batches that came off the line after the last move.
    std::size_t BatchesAfterLastRequest() const
    {
        std::size_t count = 0;
        for (const servoBatch& batch : m_controller.Batches())
            count += batch.arrived > m_lastRequest ? 1 : 0;
        return count;
    }

    // Received batches, each one of the requested poses, in the order requested.
    bool ReceivedInRequestOrder() const
    {
        std::size_t next = 0;
        for (const servoBatch& batch : m_controller.Batches()) {
            while (next < m_requested.size() && m_requested[next] != batch.values)
                ++next;
            if (next == m_requested.size())
                return false;
        }
        return true;
    }

    bool LastArrivedIsLastRequested() const
    {
        const std::vector<servoBatch> batches = m_controller.Batches();
        return !batches.empty() && !m_requested.empty() && batches.back().values == m_requested.back();
    }

    CFakeMessageBox m_messages;
    CIniFile m_ini;
    CVirtualController m_controller;
    CSerialCom m_link;
    std::vector<Values> m_requested;
    // Notes every pose handed to the link; runs under the core's lock, so
    // the noted order is the order of moves.
    struct notingOutput : CLinkMotionOutput {
        notingOutput(CSerialCom& link, std::vector<Values>& requested) : CLinkMotionOutput(link), m_requested(requested) {}
        int SendAllServos(std::uint64_t nTag) override
        {
            const int nResult = CLinkMotionOutput::SendAllServos(nTag);
            std::string batch;
            if (nResult == 0 && BuildServoBatch(batch) == 0)
                m_requested.push_back(BatchValues(batch));
            return nResult;
        }
        std::vector<Values>& m_requested;
    };
    notingOutput m_output{m_link, m_requested};
    CMotionCore m_core{&m_output};
    Clock::time_point m_lastRequest{};
    const std::string m_flood = std::string(256 * 1024, 'x');
};

struct floodCase {
    const char* name;
    bool bCoalesce;
    int nMovesPerSecond;
    std::chrono::milliseconds duration;
};

class LinkWriterFlood : public LinkWriterTest, public ::testing::WithParamInterface<floodCase> {};

void PrintTo(const floodCase& c, std::ostream* out)
{
    *out << c.name;
}

}  // namespace

// A hundred moves a second at the real line speed. Coalescing: the machine
// ends on the last pose right behind the user, never going back to an older
// one. Without it ("coalesce" 0) every pose arrives, in order, as before.
TEST_P(LinkWriterFlood, TheMachineEndsOnTheLastPose)
{
    const floodCase& c = GetParam();
    Open(c.bCoalesce, CVirtualController::kLineSpeed);
    Flood(c.nMovesPerSecond, c.duration);
    ASSERT_FALSE(m_requested.empty());

    ASSERT_TRUE(WaitUntil([this] { return LastArrivedIsLastRequested() && m_link.LineStats().nLagMs == 0; }));
    EXPECT_TRUE(m_controller.Errors().empty()) << m_controller.Errors().front().text;
    EXPECT_EQ(m_messages.Count(), 0u);
    const std::size_t afterLastRequest = BatchesAfterLastRequest();
    const double lagMs =
        std::chrono::duration<double, std::milli>(m_controller.Batches().back().arrived - m_lastRequest).count();
    std::printf("%s: %zu moves, %zu batches, %zu after the last request, last pose %.0f ms after it\n", c.name,
                m_requested.size(), m_controller.BatchCount(), afterLastRequest, lagMs);

    if (c.bCoalesce) {
        EXPECT_TRUE(ReceivedInRequestOrder());
        EXPECT_LE(afterLastRequest, 3u);
        EXPECT_GT(m_link.LineStats().nReplaced, 0u);
    } else {
        std::vector<Values> received;
        for (const servoBatch& batch : m_controller.Batches())
            received.push_back(batch.values);
        EXPECT_EQ(received, m_requested);
        EXPECT_EQ(m_link.LineStats().nReplaced, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Line, LinkWriterFlood,
    ::testing::Values(floodCase{"Coalescing", true, 100, 3000ms}, floodCase{"EveryBatchInOrder", false, 100, 500ms}),
    [](const ::testing::TestParamInfo<floodCase>& info) { return std::string(info.param.name); });

// Single-servo commands (platform dialog, servo tester) and raw text (the
// communication test) keep their place between the poses.
TEST_F(LinkWriterTest, SingleServoCommandsAndRawBytesKeepTheirPlace)
{
    Open(true, 0);
    const std::string servo = "(m2123)";
    ASSERT_TRUE(m_link.QueueBatch(UniformBatch(20)));
    ASSERT_TRUE(m_link.QueueBytes(servo.data(), servo.size()));
    ASSERT_TRUE(m_link.QueueBatch(UniformBatch(30)));
    ASSERT_TRUE(m_link.QueueBatch(UniformBatch(40)));  // replaces 30 unless the line took that already
    ASSERT_TRUE(m_link.WriteBytes("hello", 5));         // waits for everything before it
    ASSERT_TRUE(m_link.QueueBatch(UniformBatch(50)));

    const std::string head = UniformBatch(20) + servo;
    const std::string tail = UniformBatch(40) + "hello" + UniformBatch(50);
    ASSERT_TRUE(m_controller.WaitForReceived(head.size() + tail.size(), kHangTimeout));
    ASSERT_TRUE(WaitUntil([this] { return m_link.LineStats().nLagMs == 0; }));
    const std::string received = m_controller.Received();
    EXPECT_TRUE(received == head + tail || received == head + UniformBatch(30) + tail) << received;
}

// The line time a batch left behind stays in the counters for a second:
// the status line looks now and then and mostly finds the line between two
// batches, where the lag is 0.
TEST_F(LinkWriterTest, TheLagABatchLeftStaysInThePeakAfterTheLineIsQuiet)
{
    Open(true, CVirtualController::kLineSpeed);
    const std::string batch = UniformBatch(60);
    ASSERT_TRUE(m_link.QueueBatch(batch));
    ASSERT_TRUE(m_controller.WaitForReceived(batch.size(), kHangTimeout));
    ASSERT_TRUE(WaitUntil([this] { return m_link.LineStats().nLagMs == 0; }));
    // 42 bytes at 960 bytes per second.
    EXPECT_GE(m_link.LineStats().nPeakLagMs, 43u);
}

// Three threads at once: poses flooding, raw text, single-servo commands.
// The text is never cut by a batch, every batch arrives whole, and the last
// pose is the last one handed over.
TEST_F(LinkWriterTest, RawBytesAreNeverSplitByABatch)
{
    Open(true, 0);
    const std::string text = "<raw text 0123456789>";
    const std::string servo = "(m3111)";  // the poses never use 111
    constexpr int kTexts = 20;
    std::thread poses([this] {
        for (int i = 0; i < 2000; ++i)
            m_link.QueueBatch(UniformBatch(50 + i % 50));
        m_link.QueueBatch(UniformBatch(123));
    });
    std::thread raw([&] {
        for (int i = 0; i < kTexts; ++i)
            EXPECT_TRUE(m_link.WriteBytes(text.data(), text.size()));
    });
    std::thread servos([&] {
        for (int i = 0; i < kTexts; ++i)
            EXPECT_TRUE(m_link.QueueBytes(servo.data(), servo.size()));
    });
    poses.join();
    raw.join();
    servos.join();
    ASSERT_TRUE(WaitUntil([this] { return m_link.LineStats().nLagMs == 0 && m_controller.CurrentValues()[5] == 123; }));

    std::string rest = m_controller.Received();
    int texts = 0;
    int servoCommands = 0;
    for (std::size_t at; (at = rest.find(text)) != std::string::npos; ++texts)
        rest.erase(at, text.size());
    for (std::size_t at; (at = rest.find(servo)) != std::string::npos; ++servoCommands)
        rest.erase(at, servo.size());
    EXPECT_EQ(texts, kTexts);
    EXPECT_EQ(servoCommands, kTexts);
    ASSERT_EQ(rest.size() % 42, 0u) << rest;
    for (std::size_t at = 0; at < rest.size(); at += 42) {
        const std::string batch = rest.substr(at, 42);
        EXPECT_EQ(batch, UniformBatch(BatchValues(batch)[0])) << "a batch was split at byte " << at;
    }
    EXPECT_EQ(rest.substr(rest.size() - 42), UniformBatch(123));
}

// Closing the link (the connection button, switching ports, the end of the
// program) sends the pose that still waits, without waiting for the line.
TEST_F(LinkWriterTest, ClosingSendsThePendingLastPose)
{
    Open(true, CVirtualController::kLineSpeed);
    Flood(300, 500ms);
    auto closing = std::async(std::launch::async, [this] { m_link.ClosePort(); });
    ASSERT_EQ(closing.wait_for(kHangTimeout), std::future_status::ready) << "ClosePort hangs";
    EXPECT_FALSE(m_link.IsOpen());
    EXPECT_FALSE(SendAllServos(m_link));

    ASSERT_TRUE(WaitUntil([this] { return LastArrivedIsLastRequested(); }));
    EXPECT_TRUE(m_controller.Errors().empty()) << m_controller.Errors().front().text;
    EXPECT_EQ(m_messages.Count(), 0u);
}

// Single-servo commands (the platform dialog, the servo tester) are never
// replaced, so the line may hold a long backlog of them when the link
// closes. The command being written then is finished, never cut: the
// machine would take half a command and the start of the next for one.
TEST_F(LinkWriterTest, ClosingNeverCutsTheCommandBeingWritten)
{
    // Faster than the real line, so the backlog is read in seconds; 80 bytes
    // per read, so reads end inside commands.
    Open(true, 8000);
    // Far more than the pseudo-terminal holds: writes wait for room.
    const std::string command = "(m1100)";
    for (int i = 0; i < 6000; ++i)
        ASSERT_TRUE(m_link.QueueBytes(command.data(), command.size()));
    m_link.ClosePort();

    // The line is open again; a last batch shows when everything written
    // before it has been read.
    ASSERT_TRUE(m_link.OpenPort(1));
    ASSERT_TRUE(m_link.WriteBytes(UniformBatch(200).data(), 42));
    const std::string marker = UniformBatch(200);
    ASSERT_TRUE(WaitUntil([&] { return m_controller.Received().ends_with(marker); }));
    const std::string received = m_controller.Received();
    const std::string before = received.substr(0, received.size() - marker.size());
    ASSERT_EQ(before.size() % command.size(), 0u) << "a command was cut: ..." << before.substr(before.size() - 20);
    for (std::size_t at = 0; at < before.size(); at += command.size())
        ASSERT_EQ(before.substr(at, command.size()), command) << "at byte " << at;
}

namespace {

struct stuckCase {
    const char* name;
    bool bControllerVanishes;  // else the program closes the link
    std::size_t nMessages;
};

class StuckLine : public LinkWriterTest, public ::testing::WithParamInterface<stuckCase> {};

void PrintTo(const stuckCase& c, std::ostream* out)
{
    *out << c.name;
}

}  // namespace

// The controller stops reading and the line fills up, so the writer waits
// for room. Then the adapter is pulled (one message, link closed), or the
// user closes the link (no message). Neither hangs, and the link opens again.
TEST_P(StuckLine, NeverHangsTheWriterOrTheClose)
{
    const stuckCase& c = GetParam();
    Open(true, 0);
    m_controller.PauseReading(true);
    const std::string flood(256 * 1024, 'x');  // far beyond the pseudo-terminal's buffer
    ASSERT_TRUE(m_link.QueueBytes(flood.data(), flood.size()));
    m_core.ExecuteCommand(ID_MOVE_LEFT, 1.0f);  // a pose waiting behind it

    auto closing = std::async(std::launch::async, [&] {
        if (c.bControllerVanishes)
            m_controller.Stop();
        else
            m_link.ClosePort();
    });
    ASSERT_EQ(closing.wait_for(kHangTimeout), std::future_status::ready) << "closing hangs";
    // The writer closes the link, then reports.
    ASSERT_TRUE(WaitUntil([&] { return !m_link.IsOpen() && m_messages.Count() == c.nMessages; }));
    EXPECT_FALSE(SendAllServos(m_link));
    EXPECT_FALSE(m_link.WriteByte('x'));
    ASSERT_EQ(m_messages.Count(), c.nMessages);
    if (c.nMessages > 0) {
        EXPECT_EQ(m_messages.Messages()[0].text, kWriteError);
    }

    if (!c.bControllerVanishes) {
        m_controller.PauseReading(false);
        ASSERT_TRUE(m_link.OpenPort(1));
        m_core.ExecuteCommand(ID_MOVE_RIGHT, 1.0f);
        ASSERT_TRUE(WaitUntil([this] { return m_controller.BatchCount() > 0 && LastArrivedIsLastRequested(); }));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Line, StuckLine,
    ::testing::Values(stuckCase{"ControllerVanishes", true, 1}, stuckCase{"UserCloses", false, 0}),
    [](const ::testing::TestParamInfo<stuckCase>& info) { return std::string(info.param.name); });

namespace {

// A pose with servo 1 at the value and the others at 20.
std::string PoseWithServo1(int value)
{
    std::string batch = UniformBatch(20);
    char digits[3];
    std::to_chars(digits + (value < 100 ? 1 : 0), digits + 3, value);
    if (value < 100)
        digits[0] = '0';
    batch.replace(kServoCommandLength + 3, 3, digits, 3);
    return batch;
}

CServoShaper::Rates AllServos(servoRate rate)
{
    CServoShaper::Rates rates;
    rates.fill(rate);
    return rates;
}

// How the writer learns where the machine is before its first ramp.
enum class Known { FirstPose, RawCommands, Seeded };

struct shapedCase {
    const char* name;
    bool bCoalesce;
    servoRate rate;
    Known known;
    std::vector<int> targets;  // of servo 1, queued at once
};

class ShapedLine : public LinkWriterTest, public ::testing::WithParamInterface<shapedCase> {};

void PrintTo(const shapedCase& c, std::ostream* out)
{
    *out << c.name;
}

}  // namespace

// Jumps of servo 1 from 20, shaped at the real line speed. No batch moves a
// servo further than its speed allows in the longest step the writer takes,
// every target is reached in order, and the machine ends on the last one.
// The start is known from a first pose (sent as it is), from single-servo
// commands (the servo tester's), or from the owner; without limits the pose goes out at once, as always.
TEST_P(ShapedLine, RampsWithinTheLimitsAndEndsOnTheTarget)
{
    const shapedCase& c = GetParam();
    Open(c.bCoalesce, CVirtualController::kLineSpeed);
    m_link.SetShaping(AllServos(c.rate));
    const Values start{20, 20, 20, 20, 20, 20};
    switch (c.known) {
    case Known::FirstPose:
        ASSERT_TRUE(m_link.QueueBatch(UniformBatch(20)));
        ASSERT_TRUE(m_controller.WaitForBatches(1, kHangTimeout));
        break;
    case Known::RawCommands: {
        const std::string commands = UniformBatch(20);
        ASSERT_TRUE(m_link.QueueBytes(commands.data(), commands.size()));
        ASSERT_TRUE(m_controller.WaitForBatches(1, kHangTimeout));
        break;
    }
    case Known::Seeded:
        m_link.SetLastSentValues(start);
        break;
    }
    for (std::size_t i = 0; i < c.targets.size(); ++i)
        ASSERT_TRUE(m_link.QueueBatch(PoseWithServo1(c.targets[i]), i + 1));
    const std::uint64_t nLastTag = c.targets.size();
    if (c.rate.fSpeed > 0) {
        // A step on the way is reported as such, with the pose's tag.
        ASSERT_TRUE(WaitUntil([this] {
            const writtenPose written = m_link.LastWrittenPose();
            return written.bValid && written.nTag == 1 && !written.bWhole;
        }));
    }
    const Values last = BatchValues(PoseWithServo1(c.targets.back()));
    ASSERT_TRUE(WaitUntil([&] {
        const writtenPose written = m_link.LastWrittenPose();
        const std::vector<servoBatch> batches = m_controller.Batches();
        return written.nTag == nLastTag && written.bWhole && !batches.empty() && batches.back().values == last;
    }));

    std::vector<Values> received{start};
    for (const servoBatch& batch : m_controller.Batches())
        received.push_back(batch.values);
    // One ramp step stands for one batch's time on the line.
    const double fStepSeconds = double(kServoBatchLength) / CVirtualController::kLineSpeed;
    std::size_t nReached = 0;
    for (std::size_t i = 1; i < received.size(); ++i) {
        SCOPED_TRACE("batch " + std::to_string(i));
        for (std::size_t servo = 0; servo < 6; ++servo) {
            if (servo != 1) {
                EXPECT_EQ(received[i][servo], 20);
            }
        }
        if (c.rate.fSpeed > 0) {
            EXPECT_LE(std::abs(received[i][1] - received[i - 1][1]), std::max(1.0, std::floor(c.rate.fSpeed * fStepSeconds)));
        }
        if (nReached < c.targets.size() && received[i][1] == c.targets[nReached])
            ++nReached;
    }
    EXPECT_EQ(nReached, c.targets.size()) << "a target was never reached";
    EXPECT_EQ(received.back()[1], c.targets.back());
    if (c.rate.fSpeed <= 0 && c.rate.fAccel <= 0) {
        EXPECT_EQ(received.size(), 2u + c.targets.size()) << "not sent at once";
    }
    const writtenPose written = m_link.LastWrittenPose();
    EXPECT_TRUE(written.bValid);
    EXPECT_EQ(written.values, last);
    EXPECT_TRUE(m_controller.Errors().empty()) << m_controller.Errors().front().text;
}

INSTANTIATE_TEST_SUITE_P(
    Line, ShapedLine,
    ::testing::Values(shapedCase{"NoLimitsJumpsAtOnce", true, servoRate{}, Known::FirstPose, {180}},
                      shapedCase{"SpeedFromSingleCommands", true, servoRate{100, 0}, Known::RawCommands, {180}},
                      shapedCase{"SpeedAndAccelerationSeeded", true, servoRate{100, 200}, Known::Seeded, {180}},
                      shapedCase{"EachPoseInOrder", false, servoRate{100, 0}, Known::FirstPose, {180, 40}}),
    [](const ::testing::TestParamInfo<shapedCase>& info) { return std::string(info.param.name); });

namespace {

struct servoCommandCase {
    const char* name;
    servoRate rate;
    bool bStartKnown;          // else the writer has never sent servo 1 anything
    std::vector<int> targets;  // of servo 1, handed over at once
    bool bRamp;                // else the last target goes out as it is
    int nHighest;              // of a ramp: no value above it
};

class ShapedServoCommand : public LinkWriterTest, public ::testing::WithParamInterface<servoCommandCase> {};

void PrintTo(const servoCommandCase& c, std::ostream* out)
{
    *out << c.name;
}

// The values of servo 1's commands on the wire; false when anything else is there.
bool Servo1Values(const std::string& wire, std::vector<int>& values)
{
    if (wire.size() % kServoCommandLength != 0)
        return false;
    for (std::size_t at = 0; at < wire.size(); at += kServoCommandLength) {
        const int value = std::atoi(wire.substr(at + 3, 3).c_str());
        if (wire.substr(at, kServoCommandLength) != ServoCommandText(1, value))
            return false;
        values.push_back(value);
    }
    return true;
}

}  // namespace

// The servo tester's single commands for servo 1 from 20, at the real line
// speed: with limits each arrives as a ramp of single commands, no step
// further than the speed allows in a batch's time, and the newest target
// replaces one not yet reached; while on the way, the link tells where the
// servo stands. Without limits, or from an unknown start, the command goes
// out as it is.
TEST_P(ShapedServoCommand, RampsLikeAPoseAndEndsOnTheLastTarget)
{
    const servoCommandCase& c = GetParam();
    Open(true, CVirtualController::kLineSpeed);
    m_link.SetShaping(AllServos(c.rate));
    if (c.bStartKnown)
        m_link.SetLastSentValues({20, 20, 20, 20, 20, 20});
    for (int target : c.targets)
        ASSERT_TRUE(m_link.QueueServoCommand(ServoCommandText(1, target)));
    const int last = c.targets.back();
    if (c.bRamp) {
        ASSERT_TRUE(WaitUntil([&] {
            const int standing = m_link.ServoRamps()[1];
            return standing > 20 && standing < last;
        })) << "the ramp was not reported on its way";
        EXPECT_EQ(m_link.ServoRamps()[0], -1);
    }
    ASSERT_TRUE(WaitUntil([&] {
        return m_controller.Received().ends_with(ServoCommandText(1, last)) && m_link.ServoRamps()[1] == -1;
    }));

    std::vector<int> values;
    ASSERT_TRUE(Servo1Values(m_controller.Received(), values)) << m_controller.Received();
    if (!c.bRamp) {
        EXPECT_EQ(values, std::vector<int>{last});
        return;
    }
    const double fStepSeconds = double(kServoBatchLength) / CVirtualController::kLineSpeed;
    const int allowed = static_cast<int>(std::max(1.0, std::floor(c.rate.fSpeed * fStepSeconds)));
    ASSERT_GE(values.size(), 3u);
    int previous = 20;
    for (int value : values) {
        EXPECT_LE(std::abs(value - previous), allowed) << "from " << previous << " to " << value;
        EXPECT_LE(value, c.nHighest);
        previous = value;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Line, ShapedServoCommand,
    ::testing::Values(servoCommandCase{"NoLimitsAsItIs", servoRate{}, true, {180}, false, 180},
                      servoCommandCase{"UnknownStartAsItIs", servoRate{100, 0}, false, {180}, false, 180},
                      servoCommandCase{"Speed", servoRate{100, 0}, true, {180}, true, 180},
                      servoCommandCase{"SpeedAndAcceleration", servoRate{100, 200}, true, {180}, true, 180},
                      servoCommandCase{"NewerTargetReplaces", servoRate{100, 0}, true, {180, 40}, true, 40}),
    [](const ::testing::TestParamInfo<servoCommandCase>& info) { return std::string(info.param.name); });

// A line that takes nothing, with coalescing off so that poses pile up: the
// owner's thread, which also takes the emergency stop's key, still gets the
// port's name at once, is refused instead of waiting for room, and does not
// wait for its own bytes, which keep their place.
TEST_F(LinkWriterTest, TheOwnerNeverWaitsForALineThatTakesNothing)
{
    OpenStuck(false);
    // Should a call wait for the line after all, the line flows again at the
    // hang timeout, and the test fails instead of hanging.
    std::promise<void> stuckOver;
    std::future<bool> hung = std::async(std::launch::async, [this, over = stuckOver.get_future()] {
        const bool bHung = over.wait_for(kHangTimeout) != std::future_status::ready;
        m_controller.PauseReading(false);
        return bHung;
    });

    EXPECT_EQ(m_link.GetPortName(), "COM1");
    EXPECT_FALSE(m_link.WriteBytes("abc", 3)) << "written on a line that takes nothing";
    std::size_t nQueued = 0;
    while (nQueued * kServoBatchLength <= 2 * CLinkWriter::kMaxQueuedBytes && m_link.QueueBatch(UniformBatch(50)))
        ++nQueued;
    EXPECT_LT(nQueued * kServoBatchLength, 2 * CLinkWriter::kMaxQueuedBytes) << "never refused";
    stuckOver.set_value();
    EXPECT_FALSE(hung.get()) << "the owner waited for the line";

    ASSERT_TRUE(m_controller.WaitForReceived(m_flood.size() + 3 + nQueued * kServoBatchLength, kHangTimeout));
    EXPECT_EQ(m_controller.Received().substr(m_flood.size(), 3), "abc");
    EXPECT_EQ(m_controller.BatchCount(), nQueued);
}

// A mover on a worker thread (the joystick, a playback) waits for room on a
// line that takes nothing while it holds the core's lock: the emergency stop
// from the owner's thread must still get through, and refuse that mover.
TEST_F(LinkWriterTest, TheStopGetsThroughAMoverThatWaitsForRoom)
{
    OpenStuck(false);
    std::atomic<bool> bDone{false};
    std::thread mover([this, &bDone] {
        for (int i = 0; !bDone; ++i)
            m_core.MoveTo(1, i % 2 ? 1.0f : -1.0f, 21.0f, 0, 0, 0, 0);
    });
    // The queue full: the mover's next batch waits for room.
    const unsigned nFullLagMs = static_cast<unsigned>((CLinkWriter::kMaxQueuedBytes - kServoBatchLength) * 1000 / 960);
    ASSERT_TRUE(PollUntil([this, nFullLagMs] { return m_link.LineStats().nLagMs >= nFullLagMs; }));

    std::promise<void> stopped;
    std::future<bool> hung = std::async(std::launch::async, [this, over = stopped.get_future()] {
        const bool bHung = over.wait_for(kHangTimeout) != std::future_status::ready;
        m_controller.PauseReading(false);
        return bHung;
    });
    m_core.EmergencyStop();
    stopped.set_value();
    EXPECT_FALSE(hung.get()) << "the stop waited for the line";
    EXPECT_TRUE(m_link.LineHalted());
    EXPECT_FALSE(m_core.MoveTo(1, 2.0f, 21.0f, 0, 0, 0, 0));
    bDone = true;
    mover.join();
}

// The emergency stop during a ramp: the batch being written is the last the
// machine gets (a marker written after the resume follows it directly),
// every write is refused while halted, and the next ramp starts where the
// machine stopped.
TEST_F(LinkWriterTest, HaltStopsARampAfterTheBatchBeingWritten)
{
    Open(true, CVirtualController::kLineSpeed);
    const servoRate rate{20, 0};  // a ramp of seconds: the halt comes long before its end
    m_link.SetShaping(AllServos(rate));
    m_link.SetLastSentValues({20, 20, 20, 20, 20, 20});
    ASSERT_TRUE(m_link.QueueBatch(PoseWithServo1(180), 7));
    ASSERT_TRUE(m_controller.WaitForBatches(3, kHangTimeout));

    m_link.HaltLine();
    EXPECT_TRUE(m_link.LineHalted());
    EXPECT_FALSE(m_link.QueueBatch(UniformBatch(99)));
    EXPECT_FALSE(m_link.QueueBytes("(m1097)", 7));
    EXPECT_FALSE(m_link.WriteBytes("(m1096)", 7));
    EXPECT_EQ(m_link.LineStats().nDropped, 1u);

    m_link.ResumeLine();
    EXPECT_FALSE(m_link.LineHalted());
    const std::string marker = "<resumed>";
    ASSERT_TRUE(m_link.WriteBytes(marker.data(), marker.size()));
    const writtenPose held = m_link.LastWrittenPose();
    EXPECT_TRUE(held.bValid);
    EXPECT_EQ(held.nTag, 7u);
    EXPECT_FALSE(held.bWhole);
    ASSERT_TRUE(WaitUntil([&] { return m_controller.Received().ends_with(marker); }));
    const std::string received = m_controller.Received();
    const std::string ramp = received.substr(0, received.size() - marker.size());
    ASSERT_EQ(ramp.size() % kServoBatchLength, 0u) << ramp;
    EXPECT_EQ(BatchValues(ramp.substr(ramp.size() - kServoBatchLength)), held.values);
    EXPECT_LT(held.values[1], 180);

    ASSERT_TRUE(m_link.QueueBatch(PoseWithServo1(180), 8));
    ASSERT_TRUE(m_controller.WaitForReceived(received.size() + kServoBatchLength, kHangTimeout));
    const Values next = BatchValues(m_controller.Received().substr(received.size(), kServoBatchLength));
    // One ramp step stands for one batch's time on the line.
    const double fStepSeconds = double(kServoBatchLength) / CVirtualController::kLineSpeed;
    EXPECT_GT(next[1], held.values[1]);
    EXPECT_LE(next[1] - held.values[1], std::max(1.0, std::floor(rate.fSpeed * fStepSeconds)));
}

// The emergency stop on a line that takes nothing: it returns at once,
// releases a caller waiting for its bytes, leaves the write in progress
// whole, and lasts until resumed, across closing and opening the link.
TEST_F(LinkWriterTest, HaltNeverWaitsForTheLine)
{
    OpenStuck(true);
    const std::string& flood = m_flood;
    const std::string text(960, 't');  // a second of line time waiting behind it
    std::future<bool> waiting =
        std::async(std::launch::async, [&] { return m_link.WriteBytes(text.data(), text.size()); });
    std::future<void> halting;
    // Should the halt fail, the line flows again before the threads are
    // joined, so the failure shows instead of a hang.
    struct resumeReading {
        CVirtualController& controller;
        ~resumeReading() { controller.PauseReading(false); }
    } resume{m_controller};
    ASSERT_TRUE(WaitUntil([this] { return m_link.LineStats().nLagMs >= 500; })) << "the text was not queued";

    halting = std::async(std::launch::async, [this] { m_link.HaltLine(); });
    ASSERT_EQ(halting.wait_for(kHangTimeout), std::future_status::ready) << "HaltLine waits for the line";
    ASSERT_EQ(waiting.wait_for(kHangTimeout), std::future_status::ready) << "the waiting caller was not released";
    EXPECT_FALSE(waiting.get());
    EXPECT_EQ(m_link.LineStats().nDropped, 1u);

    m_controller.PauseReading(false);
    ASSERT_TRUE(m_controller.WaitForReceived(flood.size(), kHangTimeout));
    m_link.ClosePort();
    ASSERT_TRUE(m_link.OpenPort(1));
    EXPECT_TRUE(m_link.LineHalted());
    EXPECT_FALSE(m_link.WriteBytes("(m1096)", 7));
    m_link.ResumeLine();
    const std::string marker = "<resumed>";
    ASSERT_TRUE(m_link.WriteBytes(marker.data(), marker.size()));
    ASSERT_TRUE(m_controller.WaitForReceived(flood.size() + marker.size(), kHangTimeout));
    EXPECT_EQ(m_controller.Received(), flood + marker);
    EXPECT_EQ(m_messages.Count(), 0u);
}
