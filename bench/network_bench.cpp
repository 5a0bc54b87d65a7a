// The network interface's costs on the demo hexapod, its link open to the
// virtual controller on a pseudo-terminal:
//
//  latency [n]   A pose datagram (UDP, text form) to its batch decoded by the
//                controller, n datagrams (200) 100 ms apart, alternating
//                y 21.5 and 21, so the line's pacing never holds one: the
//                controller reads as fast as bytes come and what is measured
//                is the program's part. In this process: the motion core,
//                the link and the network server with nothing drawn
//                ("idle"), then the same while a thread takes the core's
//                snapshot 60 times a second as the drawing does; with the
//                part until the batch was handed to the link's writer, and
//                for comparison one thread woken by a datagram alone.
//  drawn [n]     The same against the real program (the "kelmarind" of this
//                build) drawing the demo in a working folder of its own,
//                with the controller as COM1 and section "limits" left out
//                (this measures the path, not the speed ramps). Needs a
//                display with OpenGL (xvfb-run).
//  stream [s]    A 1000 Hz pose stream for s seconds (10) with the
//                controller reading 960 bytes a second (a 9600-baud line)
//                and the link writer coalescing, as in the program: the lag
//                from the last datagram until the batch with the last pose's
//                values came off the line, and the batches the line carried.
//  move [n]      MOVE round trip on loopback: the command written until
//                "OK MOVE" is read, n moves (1000) alternating y 21 and
//                21.5, the controller at line speed.
//  cpu [s]       CPU time over s seconds (10): the server listening with no
//                client, then with a 1000 Hz stream, as % of one core: the
//                network thread, the link writer, and the whole process
//                (which also holds the bench's sender and the controller,
//                given apart).
//  storm [s]     100,000 datagrams a second for s seconds (10) at the real
//                program, half of them no pose: its memory before and after,
//                the window thread's CPU, STATUS? replies meanwhile, and
//                line faults at the controller.
//
// Without arguments all six run; "drawn" and "storm" only when a display is
// there.
// Figures go to standard output, with the machine's load average.

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "app/programprocess.h"
#include "benchsupport.h"
#include "config/inifile.h"
#include "config/messagebox.h"
#include "link/linkmotionoutput.h"
#include "link/serialcom.h"
#include "link/servocommands.h"
#include "model/hexapod.h"
#include "model/motioncore.h"
#include "net/networkserver.h"
#include "net/networksettings.h"
#include "tools/virtualcontroller/virtualcontroller.h"

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Shows each message on standard error, so a lost link is seen in the figures.
class CPrintingBox : public IMessageBox {
public:
    MessageAnswer Show(const std::string& text, MessageIcon, MessageButtons buttons) override
    {
        std::fprintf(stderr, "message: %s\n", text.c_str());
        return buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
    }
};

// A port on 127.0.0.1 that is free now (the kernel's choice).
int FreePort(int type)
{
    const int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    if (fd >= 0)
        close(fd);
    return port;
}

sockaddr_in Loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Pose datagrams to 127.0.0.1, in the text form.
class CPoseSender {
public:
    explicit CPoseSender(int port) : m_to(Loopback(port)), m_fd(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {}
    ~CPoseSender()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    CPoseSender(const CPoseSender&) = delete;
    CPoseSender& operator=(const CPoseSender&) = delete;

    bool Send(float x, float y, float z, float a, float b, float c)
    {
        char text[128];
        const int n = std::snprintf(text, sizeof text, "%.4f %.4f %.4f %.4f %.4f %.4f\n", x, y, z, a, b, c);
        return sendto(m_fd, text, static_cast<std::size_t>(n), 0, reinterpret_cast<const sockaddr*>(&m_to),
                      sizeof m_to) == n;
    }

private:
    sockaddr_in m_to;
    int m_fd;
};

// One command connection on 127.0.0.1, line by line.
class CCommandClient {
public:
    bool Connect(int port)
    {
        m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in to = Loopback(port);
        if (m_fd < 0 || connect(m_fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0)
            return false;
        const int on = 1;
        setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        return true;
    }
    ~CCommandClient()
    {
        if (m_fd >= 0)
            close(m_fd);
    }

    bool SendLine(const std::string& line)
    {
        const std::string text = line + "\n";
        return send(m_fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
    }
    // The next reply line without its line end; false when none came in time.
    bool ReadLine(std::string& line, std::chrono::milliseconds timeout)
    {
        const Clock::time_point end = Clock::now() + timeout;
        while (true) {
            const std::size_t at = m_input.find('\n');
            if (at != std::string::npos) {
                line = m_input.substr(0, at);
                m_input.erase(0, at + 1);
                return true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            pollfd fd{m_fd, POLLIN, 0};
            if (left <= 0 || poll(&fd, 1, static_cast<int>(left)) <= 0)
                return false;
            char buffer[4096];
            const ssize_t n = recv(m_fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                return false;
            m_input.append(buffer, static_cast<std::size_t>(n));
        }
    }

private:
    int m_fd = -1;
    std::string m_input;
};

// The batches the controller decoded, for a waiting reader.
class CArrivals {
public:
    void Add(const servoBatch& batch)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_batches.push_back({batch.arrived, batch.values});
        }
        m_changed.notify_all();
    }
    std::size_t Count() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_batches.size();
    }
    // The batch after the first n; false when none came in time.
    bool WaitForBatch(std::size_t n, std::chrono::milliseconds timeout, Clock::time_point& arrived)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_changed.wait_for(lock, timeout, [&] { return m_batches.size() > n; }))
            return false;
        arrived = m_batches[n].arrived;
        return true;
    }
    struct arrival {
        Clock::time_point arrived;
        std::array<int, 6> values;
    };
    std::vector<arrival> All() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_batches;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<arrival> m_batches;
};

// The process's threads, by id.
std::set<int> Threads()
{
    std::set<int> ids;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(dir)) {
            if (entry->d_name[0] != '.')
                ids.insert(std::atoi(entry->d_name));
        }
        closedir(dir);
    }
    return ids;
}

std::vector<int> NewThreads(const std::set<int>& before)
{
    std::vector<int> added;
    for (const int id : Threads()) {
        if (!before.count(id))
            added.push_back(id);
    }
    return added;
}

// CPU time of these threads of this process, in seconds (the scheduler's
// nanosecond count; 0 for a thread that has ended).
double ThreadsCpuSeconds(const std::vector<int>& ids)
{
    double seconds = 0;
    for (const int id : ids) {
        std::ifstream in("/proc/self/task/" + std::to_string(id) + "/schedstat");
        double ns = 0;
        if (in >> ns)
            seconds += ns / 1e9;
    }
    return seconds;
}

// CPU time of another process so far, in seconds (0 when it is gone).
double ProcessCpuSeconds(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The fields after the name, which may hold blanks: state is field 3,
    // utime and stime are fields 14 and 15.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int n = 3; n <= 15 && fields >> field; ++n) {
        if (n >= 14)
            ticks += std::atof(field.c_str());
    }
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double ClockSeconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The batch the model's servos make now, as six values.
std::array<int, 6> ModelValues(CMotionCore& core)
{
    std::string batch;
    core.Read([&] { return BuildServoBatch(batch); });
    std::array<int, 6> values{};
    for (int servo = 0; servo < 6 && batch.size() >= 42; ++servo)
        values[static_cast<std::size_t>(servo)] = std::atoi(batch.substr(servo * 7 + 3, 3).c_str());
    return values;
}

// The program's side in this process: the demo hexapod, its motion core, the
// link to the virtual controller and the network server, as the program
// wires them, without a window.
class CRig {
public:
    CRig(unsigned nLineSpeed, bool bTcp)
    {
        m_ini.SetFileName(KELMARIND_EXAMPLES_DIR "/Kelmarind.ini");
        m_bReady = m_ini.ReadFile();
        m_ini.SetFileName("");  // never write the example back
        CreateHexapod();
        m_controller.SetKeepHistory(false);
        m_controller.SetBatchHandler([this](const servoBatch& batch) { m_arrivals.Add(batch); });
        m_controller.SetErrorHandler([](const decodeError& error) {
            std::fprintf(stderr, "line fault: %s\n", error.text.c_str());
        });
        std::set<int> before = Threads();
        m_bReady = m_bReady && m_controller.Start(nLineSpeed);
        m_controllerThreads = NewThreads(before);
        m_ini.SetString("COM", "device1", m_controller.SlavePath(), true);
        m_ini.SetInt("COM", "coalesce", 1, true);
        before = Threads();
        m_bReady = m_bReady && m_link.OpenPort(1);
        m_writerThreads = NewThreads(before);

        networkSettings settings;
        m_nUdpPort = FreePort(SOCK_DGRAM);
        settings.strUdpPort = std::to_string(m_nUdpPort);
        if (bTcp) {
            m_nTcpPort = FreePort(SOCK_STREAM);
            settings.strTcpPort = std::to_string(m_nTcpPort);
        }
        std::string problem;
        before = Threads();
        if (m_bReady && !m_server.Start(settings, problem)) {
            std::fprintf(stderr, "%s\n", problem.c_str());
            m_bReady = false;
        }
        m_serverThreads = NewThreads(before);
    }
    ~CRig()
    {
        m_server.Stop();
        m_link.ClosePort();
        m_controller.Stop();
        DestroyHexapod();
    }
    CRig(const CRig&) = delete;
    CRig& operator=(const CRig&) = delete;

    bool Ready() const { return m_bReady; }
    int UdpPort() const { return m_nUdpPort; }
    int TcpPort() const { return m_nTcpPort; }
    CMotionCore& Core() { return m_core; }
    CSerialCom& Link() { return m_link; }
    CNetworkServer& Server() { return m_server; }
    CVirtualController& Controller() { return m_controller; }
    CArrivals& Arrivals() { return m_arrivals; }
    // When the last batch was handed to the link's writer.
    Clock::time_point HandedOver() const { return Clock::time_point(Clock::duration(m_output.handedOver.load())); }
    const std::vector<int>& ServerThreads() const { return m_serverThreads; }
    const std::vector<int>& WriterThreads() const { return m_writerThreads; }
    const std::vector<int>& ControllerThreads() const { return m_controllerThreads; }

    // Waits until the line has carried everything (nothing new for three
    // batch times, whole batches only), so no batch is cut by what follows.
    void DrainLine()
    {
        std::size_t seen = m_controller.ReceivedCount();
        Clock::time_point lastChange = Clock::now();
        const Clock::time_point end = Clock::now() + std::chrono::seconds(30);
        while (Clock::now() < end) {
            const std::size_t n = m_controller.ReceivedCount();
            if (n != seen) {
                seen = n;
                lastChange = Clock::now();
            }
            if (m_link.LineStats().nLagMs == 0 && Clock::now() - lastChange > std::chrono::milliseconds(150)
                && n == m_controller.BatchCount() * 42)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::fprintf(stderr, "the line did not drain: %zu bytes for %zu batches\n", m_controller.ReceivedCount(),
                     m_controller.BatchCount());
    }

private:
    CIniFile m_ini;
    CArrivals m_arrivals;
    CVirtualController m_controller;
    CSerialCom m_link;
    // Notes when each batch is handed to the link's writer.
    struct notingOutput : CLinkMotionOutput {
        using CLinkMotionOutput::CLinkMotionOutput;
        int SendAllServos(std::uint64_t nTag) override
        {
            handedOver.store(Clock::now().time_since_epoch().count());
            return CLinkMotionOutput::SendAllServos(nTag);
        }
        std::atomic<Clock::rep> handedOver{0};
    } m_output{m_link};
    CMotionCore m_core{&m_output};
    CNetworkServer m_server{m_core, &m_link, nullptr};
    bool m_bReady = false;
    int m_nUdpPort = 0;
    int m_nTcpPort = 0;
    std::vector<int> m_serverThreads;
    std::vector<int> m_writerThreads;
    std::vector<int> m_controllerThreads;
};

struct latencyResult {
    std::vector<double> ms;
    std::vector<double> handOverMs;  // of which: until the batch was handed to the writer
    int nLost = 0;
};

// Datagrams 100 ms apart, each to a pose the last did not have; the time
// until its batch was decoded at the controller, and when the rig is in
// this process, until the batch was handed to the link's writer.
latencyResult DatagramToBatch(int port, CArrivals& arrivals, int nDatagrams, const CRig* pRig = nullptr)
{
    constexpr int kWarmUp = 10;
    latencyResult result;
    CPoseSender sender(port);
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < kWarmUp + nDatagrams; ++i) {
        std::this_thread::sleep_until(start + std::chrono::milliseconds(100) * i);
        const std::size_t before = arrivals.Count();
        const Clock::time_point sent = Clock::now();
        sender.Send(0, i % 2 ? 21.0f : 21.5f, 0, 0, 0, 0);
        Clock::time_point arrived;
        if (!arrivals.WaitForBatch(before, std::chrono::seconds(1), arrived)) {
            ++result.nLost;
            continue;
        }
        if (i < kWarmUp)
            continue;
        result.ms.push_back(Milliseconds(arrived - sent));
        if (pRig)
            result.handOverMs.push_back(Milliseconds(pRig->HandedOver() - sent));
    }
    return result;
}

void PrintLatency(const char* what, const latencyResult& r)
{
    if (r.ms.empty()) {
        std::printf("  %-34s no batch arrived\n", what);
        return;
    }
    std::printf("  %-34s p50 %6.3f ms  p99 %6.3f ms  max %6.3f ms  (%zu datagrams, %d without batch)\n", what,
                Percentile(r.ms, 0.50), Percentile(r.ms, 0.99), *std::max_element(r.ms.begin(), r.ms.end()),
                r.ms.size(), r.nLost);
    if (!r.handOverMs.empty())
        std::printf("  %-34s p50 %6.3f ms  p99 %6.3f ms  max %6.3f ms\n", "  of which to the writer:",
                    Percentile(r.handOverMs, 0.50), Percentile(r.handOverMs, 0.99),
                    *std::max_element(r.handOverMs.begin(), r.handOverMs.end()));
}

// What the machine gives at all: one thread woken by a datagram from
// another, as often and as far apart. The path above has three such
// wake-ups in a row (network thread, link writer, controller).
latencyResult BareWakeups(int nDatagrams)
{
    latencyResult result;
    const int port = FreePort(SOCK_DGRAM);
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = Loopback(port);
    if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return result;
    CArrivals arrivals;
    std::atomic<bool> bRunning{true};
    std::thread receiver([&] {
        char buffer[512];
        while (bRunning.load()) {
            pollfd in{fd, POLLIN, 0};
            if (poll(&in, 1, 100) <= 0 || recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) <= 0)
                continue;
            servoBatch woken;
            woken.arrived = Clock::now();
            arrivals.Add(woken);
        }
    });
    result = DatagramToBatch(port, arrivals, nDatagrams);
    bRunning.store(false);
    receiver.join();
    close(fd);
    return result;
}

int MeasureLatency(int nDatagrams)
{
    std::printf("datagram -> batch decoded at the controller, %d datagrams 100 ms apart (load %s)\n", nDatagrams,
                LoadAverage().c_str());
    {
        CRig rig(0, false);
        if (!rig.Ready())
            return 1;
        PrintLatency("in process, idle:", DatagramToBatch(rig.UdpPort(), rig.Arrivals(), nDatagrams, &rig));
    }
    {
        CRig rig(0, false);
        if (!rig.Ready())
            return 1;
        // What the drawing takes from the core: a snapshot per frame at 60 Hz.
        std::atomic<bool> bDrawing{true};
        std::thread drawing([&] {
            const Clock::time_point start = Clock::now();
            for (long frame = 1; bDrawing.load(); ++frame) {
                const motionSnapshot snapshot = rig.Core().Snapshot();
                (void)snapshot;
                std::this_thread::sleep_until(start + std::chrono::microseconds(16667) * frame);
            }
        });
        PrintLatency("in process, snapshots at 60 Hz:",
                     DatagramToBatch(rig.UdpPort(), rig.Arrivals(), nDatagrams, &rig));
        bDrawing.store(false);
        drawing.join();
    }
    PrintLatency("bare: one thread woken by UDP:", BareWakeups(nDatagrams));
    std::printf("  load after: %s\n", LoadAverage().c_str());
    return 0;
}

// Runs body against the real program (build/app/kelmarind) on a copy of the
// demo, its link to a controller in this process and its network on free
// ports, once the program says its link is open.
int WithDemoProgram(const char* what,
                    const std::function<int(int udpPort, int tcpPort, CArrivals&, CProgram&)>& body)
{
    if (!std::getenv("DISPLAY")) {
        std::printf("%s: skipped, no display (run under xvfb-run)\n", what);
        return 0;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "kelmarind-network-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::filesystem::path dir = pattern;
    std::filesystem::copy_file(KELMARIND_EXAMPLES_DIR "/Kelmarind.ini", dir / "Kelmarind.ini");
    std::filesystem::copy(KELMARIND_EXAMPLES_DIR "/Geometrie", dir / "Geometrie");

    CArrivals arrivals;
    CVirtualController controller;
    controller.SetKeepHistory(false);
    controller.SetBatchHandler([&](const servoBatch& batch) { arrivals.Add(batch); });
    std::atomic<long> nFaults{0};
    controller.SetErrorHandler([&](const decodeError&) { ++nFaults; });
    if (!controller.Start()) {
        std::perror("virtual controller");
        return 1;
    }
    const int udpPort = FreePort(SOCK_DGRAM);
    const int tcpPort = FreePort(SOCK_STREAM);
    {
        CIniFile ini;
        ini.SetFileName((dir / "Kelmarind.ini").string());
        ini.ReadFile();
        ini.DeleteSection("limits");
        ini.SetString("COM", "device1", controller.SlavePath(), true);
        ini.SetInt("COM", "port", 1, true);
        ini.SetInt("COM", "connect", 1, true);
        ini.SetString("network", "udp_port", std::to_string(udpPort), true);
        ini.SetString("network", "tcp_port", std::to_string(tcpPort), true);
    }  // written here

    int status = 0;
    {
        CProgram program(dir);
        if (!program.Started()) {
            std::fprintf(stderr, "the program did not start: %s\n", KELMARIND_BINARY);
            return 1;
        }
        // Ready once the command connection says the link is open.
        bool bReady = false;
        const Clock::time_point end = Clock::now() + std::chrono::seconds(60);
        while (!bReady && Clock::now() < end) {
            CCommandClient client;
            std::string reply;
            if (client.Connect(tcpPort) && client.SendLine("STATUS?")
                && client.ReadLine(reply, std::chrono::seconds(5)))
                bReady = reply.find("link=open") != std::string::npos;
            if (!bReady)
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        if (!bReady) {
            std::fprintf(stderr, "the program never had its link open\n");
            status = 1;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // shown and drawn
            status = body(udpPort, tcpPort, arrivals, program);
        }
        program.Signal(SIGTERM);
        program.WaitForExit(std::chrono::seconds(10));
    }
    controller.Stop();
    std::filesystem::remove_all(dir);
    if (nFaults.load() != 0) {
        std::printf("  %ld line faults at the controller\n", nFaults.load());
        status = 1;
    }
    return status;
}

int MeasureDrawn(int nDatagrams)
{
    return WithDemoProgram("drawn", [nDatagrams](int udpPort, int, CArrivals& arrivals, CProgram& program) {
        std::printf("datagram -> batch decoded at the controller, the real program drawing the demo (load %s)\n",
                    LoadAverage().c_str());
        const double cpuBefore = ProcessCpuSeconds(program.Pid());
        const Clock::time_point start = Clock::now();
        PrintLatency("program, demo drawn:", DatagramToBatch(udpPort, arrivals, nDatagrams));
        // Each move has the window draw the new pose: the drawing's share.
        std::printf("  the program's CPU meanwhile: %.1f %% of one core\n",
                    100 * (ProcessCpuSeconds(program.Pid()) - cpuBefore)
                        / std::chrono::duration<double>(Clock::now() - start).count());
        std::printf("  load after: %s\n", LoadAverage().c_str());
        return 0;
    });
}

// Resident memory of a process in MiB.
double ResidentMiB(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    }
    return 0;
}

// CPU seconds of one thread of a process (its main thread: tid == pid).
double ThreadCpuSeconds(pid_t pid, pid_t tid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/schedstat");
    double ns = 0;
    in >> ns;
    return ns / 1e9;
}

// A storm of datagrams at the real program, half of them no pose (garbage,
// a NaN, the wrong length) and some unreachable: the window's thread must
// keep up, memory stay flat, and every batch at the controller be whole.
int MeasureStorm(int seconds)
{
    return WithDemoProgram("storm", [seconds](int udpPort, int tcpPort, CArrivals& arrivals, CProgram& program) {
        constexpr int kPerMillisecond = 100;  // 100,000 datagrams a second
        const std::string poses[] = {"0 21.2 0 0 0 0", "0 21.4 0 0 0 0", "0 40 0 0 0 0"};
        const std::string noPoses[] = {"garbage", "nan 21 0 0 0 0", std::string(25, '\0'), "1 2 3"};
        const double rssBefore = ResidentMiB(program.Pid());
        const double uiBefore = ThreadCpuSeconds(program.Pid(), program.Pid());
        const std::size_t batchesBefore = arrivals.Count();
        std::atomic<long> nSent{0};
        std::atomic<bool> bDone{false};
        const Clock::time_point start = Clock::now();
        std::thread sender([&] {
            const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            const sockaddr_in to = Loopback(udpPort);
            Clock::time_point next = Clock::now();
            for (long i = 0; Clock::now() - start < std::chrono::seconds(seconds); ++i) {
                for (int k = 0; k < kPerMillisecond; ++k, ++i) {
                    const std::string& text = i % 2 ? poses[i % 3] : noPoses[i % 4];
                    if (sendto(fd, text.data(), text.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) > 0)
                        ++nSent;
                }
                next += std::chrono::milliseconds(1);
                std::this_thread::sleep_until(next);
            }
            close(fd);
            bDone.store(true);
        });
        // A command every 100 ms meanwhile: how long the program keeps its
        // replies waiting.
        std::vector<double> replyMs;
        std::vector<double> rss;  // every second
        CCommandClient client;
        if (client.Connect(tcpPort)) {
            while (!bDone.load()) {
                if (replyMs.size() % 10 == 0)
                    rss.push_back(ResidentMiB(program.Pid()));
                const Clock::time_point asked = Clock::now();
                std::string reply;
                if (!client.SendLine("STATUS?") || !client.ReadLine(reply, std::chrono::seconds(10)))
                    break;
                replyMs.push_back(Milliseconds(Clock::now() - asked));
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
        sender.join();
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        const double uiCpu = ThreadCpuSeconds(program.Pid(), program.Pid()) - uiBefore;
        std::this_thread::sleep_for(std::chrono::seconds(1));
        std::sort(replyMs.begin(), replyMs.end());
        std::printf("storm: %ld datagrams in %.1f s (%.0f a second) at the real program (load %s)\n", nSent.load(),
                    elapsed, static_cast<double>(nSent.load()) / elapsed, LoadAverage().c_str());
        std::string during;
        for (const double mib : rss)
            during += " " + std::to_string(static_cast<int>(mib + 0.5));
        std::printf("  resident memory: %.1f MiB before, each second (MiB):%s, %.1f MiB after\n", rssBefore,
                    during.c_str(), ResidentMiB(program.Pid()));
        std::printf("  the window's thread: %.1f %% of one core\n", 100 * uiCpu / elapsed);
        if (!replyMs.empty())
            std::printf("  STATUS? meanwhile: %zu replies, median %.2f ms, max %.2f ms\n", replyMs.size(),
                        replyMs[replyMs.size() / 2], replyMs.back());
        std::printf("  batches at the controller: %zu, all whole unless line faults are listed\n",
                    arrivals.Count() - batchesBefore);
        return 0;
    });
}

struct streamResult {
    long nSent = 0;
    Clock::time_point first;
    Clock::time_point last;
    double senderCpuSeconds = 0;
};

// A pose every 1/rate s for the given time, along a smooth path near home,
// so every batch the line carries differs from the one before.
streamResult StreamPoses(int port, int nRate, std::chrono::seconds duration)
{
    streamResult result;
    std::thread sender([&] {
        CPoseSender poses(port);
        const double cpuBefore = ClockSeconds(CLOCK_THREAD_CPUTIME_ID);
        const long total = nRate * static_cast<long>(duration.count());
        const Clock::time_point start = Clock::now();
        const auto period = std::chrono::nanoseconds(1000000000 / nRate);
        for (long i = 0; i < total; ++i) {
            std::this_thread::sleep_until(start + period * i);
            const float t = static_cast<float>(i) / static_cast<float>(nRate);
            const Clock::time_point now = Clock::now();
            poses.Send(2.0f * std::sin(1.1f * t), 21.0f + std::cos(0.7f * t), 1.5f * std::sin(1.3f * t),
                       3.0f * std::sin(0.9f * t), 0, 0);
            if (i == 0)
                result.first = now;
            result.last = now;
            ++result.nSent;
        }
        result.senderCpuSeconds = ClockSeconds(CLOCK_THREAD_CPUTIME_ID) - cpuBefore;
    });
    sender.join();
    return result;
}

int MeasureStream(int seconds)
{
    constexpr int kRate = 1000;
    std::printf("%d Hz stream for %d s, controller at %u bytes/s, coalesce 1 (load %s)\n", kRate, seconds,
                CVirtualController::kLineSpeed, LoadAverage().c_str());
    CRig rig(CVirtualController::kLineSpeed, false);
    if (!rig.Ready())
        return 1;
    // The link's first pose is on the line before the stream starts.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::size_t nBefore = rig.Arrivals().Count();
    const streamResult stream = StreamPoses(rig.UdpPort(), kRate, std::chrono::seconds(seconds));

    // Every datagram taken (or, when the socket dropped some, nothing more
    // coming) before the model's last pose is read.
    unsigned long taken = rig.Server().Status().nPoses;
    Clock::time_point lastChange = Clock::now();
    while (taken < static_cast<unsigned long>(stream.nSent) && Clock::now() - lastChange < std::chrono::seconds(1)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const unsigned long now = rig.Server().Status().nPoses;
        if (now != taken) {
            taken = now;
            lastChange = Clock::now();
        }
    }
    const std::array<int, 6> expected = ModelValues(rig.Core());
    rig.DrainLine();
    const networkStatus status = rig.Server().Status();
    const linkStats line = rig.Link().LineStats();

    const std::vector<CArrivals::arrival> all = rig.Arrivals().All();
    std::size_t during = 0;
    std::size_t after = 0;
    for (std::size_t i = nBefore; i < all.size(); ++i) {
        if (all[i].arrived > stream.last)
            ++after;
        else if (all[i].arrived >= stream.first)
            ++during;
    }
    const double window = std::chrono::duration<double>(stream.last - stream.first).count();
    std::printf("  datagrams sent %ld, poses taken %lu, refused %lu, dropped %lu, replaced by the writer %lu\n",
                stream.nSent, status.nPoses, status.nRefused, status.nDropped, line.nReplaced);
    std::printf("  batches on the line: %zu during the stream (%.1f/s), %zu after the last datagram\n", during,
                static_cast<double>(during) / window, after);
    if (all.size() > nBefore && all.back().values == expected)
        std::printf("  last pose's batch off the line %.1f ms after the last datagram (goal <= 88 ms, 2 batches)\n",
                    Milliseconds(all.back().arrived - stream.last));
    else
        std::printf("  the last batch on the line does not carry the last pose\n");
    std::printf("  load after: %s\n", LoadAverage().c_str());
    return 0;
}

int MeasureMoves(int nMoves)
{
    constexpr int kWarmUp = 20;
    std::printf("MOVE round trip on loopback, %d moves, controller at %u bytes/s (load %s)\n", nMoves,
                CVirtualController::kLineSpeed, LoadAverage().c_str());
    CRig rig(CVirtualController::kLineSpeed, true);
    CCommandClient client;
    if (!rig.Ready() || !client.Connect(rig.TcpPort())) {
        std::fprintf(stderr, "no command connection\n");
        return 1;
    }
    std::vector<double> ms;
    int nFailed = 0;
    std::string firstFailure;
    for (int i = 0; i < kWarmUp + nMoves; ++i) {
        const Clock::time_point sent = Clock::now();
        std::string reply;
        if (!client.SendLine(i % 2 ? "MOVE 0 21.5 0 0 0 0" : "MOVE 0 21 0 0 0 0")
            || !client.ReadLine(reply, std::chrono::seconds(5))) {
            std::fprintf(stderr, "the connection broke off after %d moves\n", i);
            return 1;
        }
        const Clock::time_point answered = Clock::now();
        if (reply != "OK MOVE") {
            if (nFailed++ == 0)
                firstFailure = reply;
            continue;
        }
        if (i >= kWarmUp)
            ms.push_back(Milliseconds(answered - sent));
    }
    rig.DrainLine();
    if (!ms.empty())
        std::printf("  p50 %.3f ms  p99 %.3f ms  max %.3f ms  (%zu moves)\n", Percentile(ms, 0.50),
                    Percentile(ms, 0.99), *std::max_element(ms.begin(), ms.end()), ms.size());
    if (nFailed)
        std::printf("  %d replies other than OK MOVE, the first: %s\n", nFailed, firstFailure.c_str());
    std::printf("  batches on the line %zu, poses replaced by the writer %lu\n", rig.Controller().BatchCount(),
                rig.Link().LineStats().nReplaced);
    std::printf("  load after: %s\n", LoadAverage().c_str());
    return 0;
}

int MeasureCpu(int seconds)
{
    std::printf("CPU over %d s, %% of one core (load %s)\n", seconds, LoadAverage().c_str());
    std::printf("  %-30s %10s %10s %10s %10s %10s\n", "", "network", "writer", "process", "sender", "controller");
    CRig rig(CVirtualController::kLineSpeed, true);
    if (!rig.Ready())
        return 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    auto print = [&](const char* what, double wall, double network, double writer, double process, double sender,
                     double controller) {
        std::printf("  %-30s %9.3f%% %9.3f%% %9.3f%% %9.3f%% %9.3f%%\n", what, 100 * network / wall,
                    100 * writer / wall, 100 * process / wall, 100 * sender / wall, 100 * controller / wall);
    };
    struct sample {
        Clock::time_point at = Clock::now();
        double network = 0, writer = 0, process = 0, controller = 0;
    };
    auto take = [&] {
        sample s;
        s.network = ThreadsCpuSeconds(rig.ServerThreads());
        s.writer = ThreadsCpuSeconds(rig.WriterThreads());
        s.controller = ThreadsCpuSeconds(rig.ControllerThreads());
        s.process = ClockSeconds(CLOCK_PROCESS_CPUTIME_ID);
        return s;
    };
    {
        const sample a = take();
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        const sample b = take();
        print("listening, no client", std::chrono::duration<double>(b.at - a.at).count(), b.network - a.network,
              b.writer - a.writer, b.process - a.process, 0, b.controller - a.controller);
    }
    {
        const sample a = take();
        const streamResult stream = StreamPoses(rig.UdpPort(), 1000, std::chrono::seconds(seconds));
        const sample b = take();
        print("1000 Hz stream", std::chrono::duration<double>(b.at - a.at).count(), b.network - a.network,
              b.writer - a.writer, b.process - a.process, stream.senderCpuSeconds, b.controller - a.controller);
        std::printf("  (stream: %ld datagrams, %lu poses taken)\n", stream.nSent, rig.Server().Status().nPoses);
    }
    rig.DrainLine();
    std::printf("  load after: %s\n", LoadAverage().c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    CPrintingBox box;
    SetMessageBox(&box);
    const std::vector<std::string> all = {"latency", "drawn", "stream", "move", "cpu", "storm"};
    std::string part = argc > 1 ? argv[1] : "";
    const int number = argc > 2 ? std::atoi(argv[2]) : 0;
    if (!part.empty() && std::find(all.begin(), all.end(), part) == all.end()) {
        std::fprintf(stderr, "usage: %s [latency [n] | drawn [n] | stream [s] | move [n] | cpu [s] | storm [s]]\n", argv[0]);
        return 2;
    }
    int status = 0;
    for (const std::string& name : all) {
        if (!part.empty() && name != part)
            continue;
        if (name == "latency")
            status |= MeasureLatency(number > 0 ? number : 200);
        else if (name == "drawn")
            status |= MeasureDrawn(number > 0 ? number : 200);
        else if (name == "stream")
            status |= MeasureStream(number > 0 ? number : 10);
        else if (name == "move")
            status |= MeasureMoves(number > 0 ? number : 1000);
        else if (name == "cpu")
            status |= MeasureCpu(number > 0 ? number : 10);
        else if (name == "storm")
            status |= MeasureStorm(number > 0 ? number : 10);
    }
    SetMessageBox(nullptr);
    return status;
}
