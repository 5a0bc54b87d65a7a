#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include "config/inifile.h"
#include "fakemessagebox.h"
#include "link/serialcom.h"
#include "support/lockingchild.h"
#include "support/polluntil.h"
#include "support/servobatch.h"
#include "tempdir.h"
#include "tools/virtualcontroller/virtualcontroller.h"

using namespace std::chrono_literals;

namespace {

const std::string kNoPort = "Es ist kein serielles Port COM1 .. COM32 verfügbar!";
const std::string kWriteError = "CSerialCom::WriteByte()\n\nFehler beim Schreiben.";

// Records the poll-timer hook's calls.
class CTimerLog {
public:
    std::function<void(bool)> Hook()
    {
        return [this](bool bRunning) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_calls.push_back(bRunning);
        };
    }
    std::vector<bool> Calls() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<bool> m_calls;
};

// Every port points into a fresh temp folder where nothing exists, so the
// machine's own serial devices never matter; a test puts virtual controllers
// on the ports it needs.
class SerialComTest : public ::testing::Test {
protected:
    SerialComTest()
    {
        for (int n = 1; n <= 32; ++n)
            SetDevice(n, m_dir.File("missing" + std::to_string(n)));
    }

    void SetDevice(int n, const std::string& path)
    {
        m_ini.SetString("COM", "device" + std::to_string(n), path, true);
    }

    CVirtualController& Attach(int n, unsigned nBytesPerSecond = 0)
    {
        auto controller = std::make_unique<CVirtualController>();
        EXPECT_TRUE(controller->Start(nBytesPerSecond));
        SetDevice(n, controller->SlavePath());
        m_controllers[n] = std::move(controller);
        return *m_controllers[n];
    }

    CTempDir m_dir;
    CIniFile m_ini;
    CFakeMessageBox m_messages;
    std::map<int, std::unique_ptr<CVirtualController>> m_controllers;
};

}  // namespace

TEST_F(SerialComTest, FreeRequestedPortOpensWithoutQuestion)
{
    CVirtualController& controller = Attach(3);
    CSerialCom link;
    EXPECT_EQ(link.GetPortName(), "COM?");
    EXPECT_FALSE(link.IsOpen());

    ASSERT_TRUE(link.OpenPort(3));
    EXPECT_TRUE(link.IsOpen());
    EXPECT_EQ(link.GetPortName(), "COM3");
    EXPECT_EQ(m_messages.Count(), 0u);

    EXPECT_TRUE(link.WriteBytes(UniformBatch(100).data(), 42));
    EXPECT_TRUE(link.WriteByte('x'));
    ASSERT_TRUE(controller.WaitForReceived(43, 5s));
    EXPECT_EQ(controller.Received(), UniformBatch(100) + "x");
}

TEST_F(SerialComTest, MissingPortOffersTheLowestFreeOne)
{
    const struct {
        MessageAnswer answer;
        bool bOpened;
        const char* name;
    } cases[] = {
        {MessageAnswer::Yes, true, "COM5"},
        {MessageAnswer::No, false, "COM?"},
    };
    Attach(7);
    Attach(5);
    for (const auto& c : cases) {
        CFakeMessageBox messages;
        messages.ScriptAnswer(c.answer);
        CTimerLog timer;
        CSerialCom link;
        link.SetPollTimerHook(timer.Hook());

        EXPECT_EQ(link.OpenPort(3), c.bOpened);
        EXPECT_EQ(link.IsOpen(), c.bOpened);
        EXPECT_EQ(link.GetPortName(), c.name);
        ASSERT_EQ(messages.Count(), 1u) << c.name;  // no further message after No
        const CFakeMessageBox::Shown shown = messages.Messages()[0];
        EXPECT_EQ(shown.text, "Angegebenes COM3 ist nicht verfügbar.\nStattdessen COM5 verwenden?");
        EXPECT_EQ(shown.icon, MessageIcon::Question);
        EXPECT_EQ(shown.buttons, MessageButtons::YesNo);
        EXPECT_EQ(timer.Calls(), c.bOpened ? std::vector<bool>{true} : std::vector<bool>{});
    }
}

TEST_F(SerialComTest, OnlyALikelyControllerIsOfferedInPlaceOfABusyPort)
{
    // Each port is a pseudo-terminal reached through a link named like the
    // device it stands for; the requested one is held by another program.
    struct port {
        int n;
        const char* name;
    };
    const struct {
        const char* what;
        port requested;
        std::vector<port> free;
        int offered;  // 0: no question, the cause instead
    } cases[] = {
        {"busy USB adapter, only a built-in port free", {3, "ttyUSB2"}, {{17, "ttyS0"}}, 0},
        {"busy USB adapter, a USB board free", {3, "ttyUSB2"}, {{9, "ttyACM0"}, {17, "ttyS0"}}, 9},
        {"stable USB name, only a built-in port free", {3, "usb-FTDI_FT232R-if00-port0"}, {{17, "ttyS0"}}, 0},
        {"busy built-in port, another built-in free", {18, "ttyS1"}, {{17, "ttyS0"}}, 17},
        {"busy virtual controller, another one free", {2, "pts-kelmarind"}, {{17, "ttyS0"}, {20, "pts-other"}}, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CTempDir dir;
        std::vector<std::unique_ptr<CVirtualController>> controllers;
        auto wire = [&](const port& p) {
            controllers.push_back(std::make_unique<CVirtualController>());
            EXPECT_TRUE(controllers.back()->Start(0));
            const std::string link = dir.File(p.name);
            std::filesystem::create_symlink(controllers.back()->SlavePath(), link);
            SetDevice(p.n, link);
            return link;
        };
        for (int n = 1; n <= 32; ++n)
            SetDevice(n, dir.File("missing" + std::to_string(n)));
        const std::string requested = wire(c.requested);
        for (const port& p : c.free)
            wire(p);
        CLockingChild otherProgram(requested);
        ASSERT_TRUE(otherProgram.Locked());

        CFakeMessageBox messages;
        CSerialCom link;
        EXPECT_FALSE(link.OpenPort(c.requested.n));
        ASSERT_EQ(messages.Count(), 1u);
        const CFakeMessageBox::Shown shown = messages.Messages()[0];
        const std::string head = "Angegebenes COM" + std::to_string(c.requested.n) + " ist nicht verfügbar.";
        if (c.offered) {
            EXPECT_EQ(shown.text, head + "\nStattdessen COM" + std::to_string(c.offered) + " verwenden?");
            EXPECT_EQ(shown.buttons, MessageButtons::YesNo);
        } else {
            EXPECT_EQ(shown.text, head + "\nUrsache: " + requested
                                      + " wird von einem anderen Programm benutzt. Abhilfe: das andere Programm "
                                        "beenden (fuser -v " + requested + " zeigt es).");
            EXPECT_EQ(shown.icon, MessageIcon::Error);
        }
    }
}

TEST_F(SerialComTest, PortZeroTestsPort32AndIsNeverOpenedItself)
{
    // Port 32 free: the request for "port" 0 still asks, naming COM0 and the
    // lowest free port, rather than giving up silently.
    for (const int freePort : {32, 6}) {
        CTempDir dir;
        for (int n = 1; n <= 32; ++n)
            SetDevice(n, dir.File("missing"));
        Attach(freePort);

        CFakeMessageBox messages;
        messages.ScriptAnswer(MessageAnswer::Yes);
        CSerialCom link;
        EXPECT_TRUE(link.OpenPort(0));
        EXPECT_EQ(link.GetPortName(), "COM" + std::to_string(freePort));
        ASSERT_EQ(messages.Count(), 1u);
        EXPECT_EQ(messages.Messages()[0].text,
                  "Angegebenes COM0 ist nicht verfügbar.\nStattdessen COM" + std::to_string(freePort) + " verwenden?");
        m_controllers.clear();
    }
}

TEST_F(SerialComTest, NothingAvailableShowsTheMessage)
{
    // Things that exist but are no serial port do not count either.
    const std::string file = m_dir.File("plain-file");
    WriteTextFile(file, "x");
    SetDevice(1, file);
    SetDevice(2, m_dir.Path().string());
    SetDevice(3, "/dev/null");
    ::mkfifo(m_dir.File("fifo").c_str(), 0600);
    SetDevice(4, m_dir.File("fifo"));

    CTimerLog timer;
    CSerialCom link;
    link.SetPollTimerHook(timer.Hook());
    EXPECT_EQ(link.ScanPorts(), 0u);
    EXPECT_FALSE(link.OpenPort(1));
    EXPECT_FALSE(link.IsOpen());
    ASSERT_EQ(m_messages.Count(), 1u);
    EXPECT_EQ(m_messages.Messages()[0].text.substr(0, kNoPort.size() + 1), kNoPort + "\n");
    EXPECT_EQ(m_messages.Messages()[0].icon, MessageIcon::Error);
    EXPECT_EQ(m_messages.Messages()[0].buttons, MessageButtons::Ok);
    EXPECT_TRUE(timer.Calls().empty());
}

TEST_F(SerialComTest, HeldPortIsNotAvailableToASecondLink)
{
    Attach(3);
    CSerialCom first;
    CSerialCom second;
    ASSERT_TRUE(first.OpenPort(3));
    EXPECT_FALSE(first.PortAvailable(3));
    EXPECT_FALSE(second.PortAvailable(3));
    EXPECT_EQ(second.ScanPorts(), 0u);

    EXPECT_FALSE(second.OpenPort(3));
    ASSERT_EQ(m_messages.Count(), 1u);
    EXPECT_EQ(m_messages.Messages()[0].text.substr(0, kNoPort.size() + 1), kNoPort + "\n");
    EXPECT_TRUE(first.IsOpen());

    first.ClosePort();
    EXPECT_TRUE(second.PortAvailable(3));
    EXPECT_EQ(second.ScanPorts(), 1u << 2);
    EXPECT_TRUE(second.OpenPort(3));
}

TEST_F(SerialComTest, PollTimerRunsExactlyWhileOpen)
{
    Attach(3);
    CTimerLog timer;
    CSerialCom link;
    link.SetPollTimerHook(timer.Hook());

    link.ClosePort();  // closed already: nothing to stop, nothing visible
    link.ClosePort();
    EXPECT_EQ(link.GetPortName(), "COM?");
    EXPECT_TRUE(timer.Calls().empty());

    ASSERT_TRUE(link.OpenPort(3));
    ASSERT_TRUE(link.OpenPort(3));  // an open link is closed first, not leaked
    EXPECT_EQ(link.GetPortName(), "COM3");
    link.ClosePort();
    link.ClosePort();
    EXPECT_EQ(timer.Calls(), (std::vector<bool>{true, false, true, false}));
    EXPECT_EQ(m_messages.Count(), 0u);
    EXPECT_TRUE(link.PortAvailable(3));
}

TEST_F(SerialComTest, ReadByteWaitsBrieflyAndReturnsWhatArrives)
{
    CVirtualController& controller = Attach(3);
    CSerialCom link;
    char byte = 0;
    EXPECT_FALSE(link.ReadByte(byte));  // closed
    ASSERT_TRUE(link.OpenPort(3));
    EXPECT_FALSE(link.ReadByte(byte));  // nothing sent: gives up after its 100 ms

    ASSERT_TRUE(controller.SendBytes("ab"));
    std::string got;
    for (int i = 0; i < 50 && got.size() < 2; ++i) {
        if (link.ReadByte(byte))
            got += byte;
    }
    EXPECT_EQ(got, "ab");
}

TEST_F(SerialComTest, ReadAvailableDrainsKeypadMessagesWithoutWaiting)
{
    CVirtualController& controller = Attach(3);
    CSerialCom link;
    char buffer[64];
    EXPECT_EQ(link.ReadAvailable(buffer, sizeof buffer), 0u);  // closed
    ASSERT_TRUE(link.OpenPort(3));
    EXPECT_EQ(link.ReadAvailable(buffer, sizeof buffer), 0u);  // open, nothing there

    ASSERT_TRUE(controller.SendKey('A', true));
    ASSERT_TRUE(controller.SendKey('A', false));
    std::string got;
    PollUntil([&] {
        got.append(buffer, link.ReadAvailable(buffer, sizeof buffer));
        return got.size() >= 10;
    });
    EXPECT_EQ(got, "(KA0)(KA1)");

    // A small buffer takes the rest on the next call.
    ASSERT_TRUE(controller.SendBytes("(KB0)"));
    got.clear();
    PollUntil([&] {
        got.append(buffer, link.ReadAvailable(buffer, 2));
        return got.size() >= 5;
    });
    EXPECT_EQ(got, "(KB0)");
}

TEST_F(SerialComTest, WriteToClosedLinkFailsSilently)
{
    CSerialCom link;
    EXPECT_FALSE(link.WriteBytes(UniformBatch(100).data(), 42));
    EXPECT_FALSE(link.WriteByte('x'));
    EXPECT_EQ(m_messages.Count(), 0u);
}

TEST_F(SerialComTest, VanishedDeviceIsReportedOnceAndClosesTheLink)
{
    CVirtualController& controller = Attach(3);
    CTimerLog timer;
    CSerialCom link;
    link.SetPollTimerHook(timer.Hook());
    ASSERT_TRUE(link.OpenPort(3));

    controller.Stop();  // like a pulled USB adapter: writes now fail with EIO
    EXPECT_FALSE(link.WriteBytes(UniformBatch(100).data(), 42));
    EXPECT_FALSE(link.IsOpen());
    EXPECT_EQ(link.GetPortName(), "COM?");
    EXPECT_FALSE(link.WriteBytes(UniformBatch(100).data(), 42));  // the next move: no new message
    ASSERT_EQ(m_messages.Count(), 1u);
    EXPECT_EQ(m_messages.Messages()[0].text, kWriteError);
    EXPECT_EQ(m_messages.Messages()[0].icon, MessageIcon::Error);
    EXPECT_EQ(timer.Calls(), (std::vector<bool>{true, false}));
}

TEST_F(SerialComTest, VanishedDeviceUnderThreeWritersIsReportedOnce)
{
    CVirtualController& controller = Attach(3);
    CTimerLog timer;
    CSerialCom link;
    link.SetPollTimerHook(timer.Hook());
    ASSERT_TRUE(link.OpenPort(3));

    std::atomic<int> failures{0};
    std::vector<std::thread> writers;
    for (int t = 0; t < 3; ++t) {
        writers.emplace_back([&link, &failures, t] {
            const std::string batch = UniformBatch(50 + t);
            for (int i = 0; i < 100000; ++i) {
                if (!link.WriteBytes(batch.data(), batch.size())) {
                    ++failures;
                    return;
                }
            }
        });
    }
    EXPECT_TRUE(controller.WaitForBatches(30, 10s));
    controller.Stop();
    for (std::thread& writer : writers)
        writer.join();

    EXPECT_EQ(failures.load(), 3);
    EXPECT_FALSE(link.IsOpen());
    EXPECT_EQ(m_messages.Count(), 1u);
    EXPECT_EQ(timer.Calls(), (std::vector<bool>{true, false}));
    EXPECT_TRUE(controller.Errors().empty() || controller.Errors().size() == 1u);  // at most the batch cut by Stop
}

namespace {

struct WriterCase {
    const char* name;
    unsigned nBytesPerSecond;
    int nBatchesPerThread;
};

void PrintTo(const WriterCase& c, std::ostream* out)
{
    *out << c.name;
}

class ConcurrentWriters : public SerialComTest, public ::testing::WithParamInterface<WriterCase> {};

}  // namespace

// Three threads (user interface, joystick, playback) write at once; the peer
// must see only whole, well-formed batches. At line speed the writers fill
// the pseudo-terminal's buffer (about 16 KiB) and wait, as on a real line.
TEST_P(ConcurrentWriters, EveryBatchArrivesWhole)
{
    const WriterCase& param = GetParam();
    CVirtualController& controller = Attach(3, param.nBytesPerSecond);
    CSerialCom link;
    ASSERT_TRUE(link.OpenPort(3));

    std::vector<std::thread> writers;
    std::atomic<int> failures{0};
    for (int t = 0; t < 3; ++t) {
        writers.emplace_back([&, t] {
            for (int i = 0; i < param.nBatchesPerThread; ++i) {
                // Each thread owns a value band; all six values of a batch agree.
                const std::string batch = UniformBatch(20 + t * 60 + i % 60);
                if (!link.WriteBytes(batch.data(), batch.size()))
                    ++failures;
            }
        });
    }
    for (std::thread& writer : writers)
        writer.join();
    const std::size_t total = static_cast<std::size_t>(3 * param.nBatchesPerThread);
    // Bytes always arrive, whole batches only when nothing was mixed.
    ASSERT_TRUE(controller.WaitForReceived(total * 42, 30s));
    EXPECT_EQ(controller.BatchCount(), total);
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(m_messages.Count(), 0u);

    EXPECT_TRUE(controller.Errors().empty()) << controller.Errors().front().text;
    int perThread[3] = {0, 0, 0};
    for (const servoBatch& batch : controller.Batches()) {
        const int value = batch.values[0];
        for (const int v : batch.values)
            ASSERT_EQ(v, value) << "batch " << batch.number << " mixes two writers";
        const int t = (value - 20) / 60;
        ASSERT_GE(t, 0);
        ASSERT_LT(t, 3);
        EXPECT_EQ(value, 20 + t * 60 + perThread[t] % 60) << "thread " << t << " out of order";
        ++perThread[t];
    }
    for (const int count : perThread)
        EXPECT_EQ(count, param.nBatchesPerThread);
}

INSTANTIATE_TEST_SUITE_P(
    Link, ConcurrentWriters,
    ::testing::Values(WriterCase{"FullSpeed", 0, 200}, WriterCase{"FasterThanBuffer", 40000, 200},
                      WriterCase{"RealLineSpeed", CVirtualController::kLineSpeed, 2}),
    [](const ::testing::TestParamInfo<WriterCase>& info) { return std::string(info.param.name); });

TEST_F(SerialComTest, ClosingAndReopeningKeepsTheControllerServing)
{
    CVirtualController& controller = Attach(3);
    CSerialCom link;
    for (int round = 1; round <= 3; ++round) {
        ASSERT_TRUE(link.OpenPort(3)) << "round " << round;
        EXPECT_TRUE(link.WriteBytes(UniformBatch(100 + round).data(), 42));
        link.ClosePort();
        EXPECT_TRUE(controller.WaitForBatches(static_cast<std::size_t>(round), 5s)) << "round " << round;
    }
    EXPECT_TRUE(controller.Errors().empty());
    EXPECT_EQ(m_messages.Count(), 0u);
}
