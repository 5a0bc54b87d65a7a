// The servo trace's ring: a reader gets what came after its last read, oldest
// first; what the ring no longer holds is gone, the newest never is; and
// movers on several threads never tear an entry while the window reads.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "link/servotrace.h"

namespace {

servoTraceEntry Numbered(int n)
{
    servoTraceEntry entry;
    entry.values.fill(static_cast<std::int16_t>(n));
    return entry;
}

std::vector<int> Numbers(const std::vector<servoTraceEntry>& entries)
{
    std::vector<int> numbers;
    for (const servoTraceEntry& entry : entries)
        numbers.push_back(entry.values[0]);
    return numbers;
}

struct readCase {
    const char* name;
    int nRecorded;              // entries 1, 2, ... recorded into a ring of four
    std::uint64_t nAfter;       // the reader's last serial
    std::vector<int> expected;  // what it gets
};

class ServoTraceReadTest : public ::testing::TestWithParam<readCase> {};

TEST_P(ServoTraceReadTest, GivesTheHeldEntriesAfterTheLastReadOldestFirst)
{
    const readCase& c = GetParam();
    CServoTrace trace(4);
    for (int n = 1; n <= c.nRecorded; ++n)
        trace.Record(Numbered(n));
    std::vector<servoTraceEntry> out;
    EXPECT_EQ(trace.ReadSince(c.nAfter, out), static_cast<std::uint64_t>(c.nRecorded));
    EXPECT_EQ(Numbers(out), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ServoTraceReadTest,
    ::testing::Values(
        readCase{"Empty", 0, 0, {}},
        readCase{"NotYetFull", 3, 0, {1, 2, 3}},
        readCase{"ExactlyFull", 4, 0, {1, 2, 3, 4}},
        readCase{"FullDropsTheOldest", 6, 0, {3, 4, 5, 6}},
        readCase{"WrappedTwice", 11, 0, {8, 9, 10, 11}},
        readCase{"OnlyWhatCameAfter", 6, 4, {5, 6}},
        readCase{"ReaderFellBehind", 9, 2, {6, 7, 8, 9}},
        readCase{"UpToDate", 6, 6, {}},
        readCase{"SerialFromElsewhere", 3, 7, {}}),
    [](const ::testing::TestParamInfo<readCase>& info) { return std::string(info.param.name); });

TEST(ServoTrace, AReaderThatKeepsUpSeesEveryEntryOnce)
{
    CServoTrace trace(4);
    std::vector<servoTraceEntry> seen;
    std::uint64_t nLast = 0;
    for (int n = 1; n <= 10; ++n) {
        trace.Record(Numbered(n));
        if (n % 3 == 0)
            nLast = trace.ReadSince(nLast, seen);
    }
    nLast = trace.ReadSince(nLast, seen);
    EXPECT_EQ(nLast, 10u);
    EXPECT_EQ(Numbers(seen), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST(ServoTrace, KeepsEveryFieldOfAnEntry)
{
    CServoTrace trace(2);
    servoTraceEntry entry;
    entry.time = std::chrono::steady_clock::now();
    entry.kind = servoTraceEntry::Kind::Unreachable;
    entry.nServo = 5;
    entry.values = {10, 20, 30, 40, 50, 200};
    trace.Record(entry);
    std::vector<servoTraceEntry> out;
    trace.ReadSince(0, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].time, entry.time);
    EXPECT_EQ(out[0].kind, entry.kind);
    EXPECT_EQ(out[0].nServo, 5);
    EXPECT_EQ(out[0].values, entry.values);
}

// Three movers write entries whose six values are all equal, each in its own
// band, while a reader takes what is new: every entry read is whole, and each
// mover's entries come in the order it wrote them.
TEST(ServoTrace, ConcurrentMoversAndAReaderNeverTearAnEntry)
{
    constexpr int kMovers = 3;
    constexpr int kPerMover = 3000;
    CServoTrace trace(64);
    std::atomic<int> nRunning{kMovers};
    std::vector<std::thread> movers;
    for (int m = 0; m < kMovers; ++m) {
        movers.emplace_back([&, m] {
            for (int i = 0; i < kPerMover; ++i) {
                servoTraceEntry entry;
                for (int s = 0; s < 6; ++s)
                    entry.values[s] = static_cast<std::int16_t>(m * 10000 + i);
                trace.Record(entry);
            }
            --nRunning;
        });
    }
    std::vector<servoTraceEntry> batch;
    std::uint64_t nLast = 0;
    int lastOf[kMovers] = {-1, -1, -1};
    std::size_t nRead = 0;
    bool bDone = false;
    while (!bDone) {
        bDone = nRunning.load() == 0;  // one more read after the movers ended
        batch.clear();
        nLast = trace.ReadSince(nLast, batch);
        for (const servoTraceEntry& entry : batch) {
            for (int s = 1; s < 6; ++s)
                ASSERT_EQ(entry.values[s], entry.values[0]) << "a torn entry";
            const int mover = entry.values[0] / 10000;
            const int index = entry.values[0] % 10000;
            ASSERT_LT(mover, kMovers);
            EXPECT_GT(index, lastOf[mover]) << "mover " << mover << " out of order";
            lastOf[mover] = index;
        }
        nRead += batch.size();
    }
    for (std::thread& mover : movers)
        mover.join();
    EXPECT_EQ(nLast, static_cast<std::uint64_t>(kMovers * kPerMover));
    EXPECT_GE(nRead, trace.Capacity()) << "the last read after the movers ended gets a full ring";
}

}  // namespace
