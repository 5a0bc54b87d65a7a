#include "recorder/scriptreader.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "config/numbertext.h"

namespace {

// The part's keys, floats first in the order ReadScriptParts reads them.
enum PartKey { KEY_X, KEY_Y, KEY_Z, KEY_RX, KEY_RY, KEY_RZ, KEY_START, KEY_END, KEY_TYPE, KEY_FUCTION, KEY_OTHER };
constexpr int kFloatKeys = 6;
constexpr std::string_view kKeyNames[] = {"x", "y", "z", "rx", "ry", "rz", "starttime", "endtime", "movement_type",
                                          "fuction"};

PartKey KeyOf(std::string_view name)
{
    if (name.empty())
        return KEY_OTHER;
    // By the first letter, then the whole name: ten lines a part.
    int first = KEY_OTHER;
    int last = KEY_OTHER;
    switch (name.front()) {
    case 'x': first = KEY_X; last = KEY_X; break;
    case 'y': first = KEY_Y; last = KEY_Y; break;
    case 'z': first = KEY_Z; last = KEY_Z; break;
    case 'r': first = KEY_RX; last = KEY_RZ; break;
    case 's': first = KEY_START; last = KEY_START; break;
    case 'e': first = KEY_END; last = KEY_END; break;
    case 'm': first = KEY_TYPE; last = KEY_TYPE; break;
    case 'f': first = KEY_FUCTION; last = KEY_FUCTION; break;
    default: return KEY_OTHER;
    }
    for (int k = first; k <= last; ++k) {
        if (name == kKeyNames[k])
            return static_cast<PartKey>(k);
    }
    return KEY_OTHER;
}

// The store's notion of white space.
bool IsSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

std::string_view TrimRight(std::string_view s)
{
    while (!s.empty() && IsSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

std::string_view TrimLeft(std::string_view s)
{
    while (!s.empty() && IsSpace(s.front()))
        s.remove_prefix(1);
    return s;
}

// The number of a section as ReadScriptParts names them ("1", "2", ...),
// or 0 for any other name and for numbers above limit.
long SectionNumber(std::string_view name, long limit)
{
    if (name.empty() || name.size() > 10 || name.front() < '1' || name.front() > '9')
        return 0;
    long n = 0;
    for (char c : name) {
        if (c < '0' || c > '9')
            return 0;
        n = n * 10 + (c - '0');
    }
    return n <= INT_MAX && n <= limit ? n : 0;
}

// What GetFloat converts before its check: the C library's reading, whose
// result for a plain decimal number from_chars gives much faster.
float ReadFloat(std::string_view text)
{
    double value = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size())
        value = ParseDouble(text);
    return static_cast<float>(value);
}

// A value that was not finite when it was set; it counts only if no later
// line of the same part set that key again.
struct notFiniteSet {
    long nPart;
    int nKey;
    std::string text;
};

// The store's reading of the file line by line, keeping only what
// ReadScriptParts asks of it, straight into the parts.
class CScriptParser {
public:
    // Parts go to the end of parts; sections numbered above limit can never
    // be part of the run from 1 and are not kept.
    CScriptParser(std::deque<scriptPartForHexapod>& parts, long limit, scriptReadReport& report)
        : m_parts(parts), m_base(parts.size()), m_limit(limit), m_report(report)
    {
    }

    void Line(std::string_view line)
    {
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (const std::size_t semicolon = line.find(';'); semicolon != std::string_view::npos)
            line = line.substr(0, semicolon);
        line = TrimRight(line);
        if (line.empty())
            return;

        if (line.front() == '[' && line.back() == ']') {
            const std::size_t begin = line.find_first_not_of('[');
            std::string_view name = begin == std::string_view::npos ? std::string_view() : line.substr(begin);
            const std::size_t last = name.find_last_not_of(']');
            name = name.substr(0, last == std::string_view::npos ? 0 : last + 1);
            m_bInSection = !name.empty();
            m_nSection = SectionNumber(name, m_limit);
            ++m_report.nLines;
            return;
        }

        ++m_report.nLines;
        const std::size_t equals = line.find('=');
        if (!m_bInSection || equals == std::string_view::npos)
            ++m_report.nStray;
        if (m_nSection == 0)
            return;
        std::string_view keyName;
        std::string_view value;
        if (equals == std::string_view::npos) {
            value = line.substr(1);
        } else {
            keyName = TrimRight(line.substr(0, equals));
            value = line.substr(equals + 1);
        }
        value = TrimLeft(value);

        const std::size_t index = static_cast<std::size_t>(m_nSection) - 1;
        if (index >= m_exists.size()) {
            m_exists.resize(index + 1, 0);
            m_parts.resize(m_base + index + 1);
        }
        m_exists[index] = 1;  // any line makes the section, as the store creates it
        scriptPartForHexapod& part = m_parts[m_base + index];
        const PartKey key = KeyOf(keyName);
        switch (key) {
        case KEY_X:
        case KEY_Y:
        case KEY_Z:
        case KEY_RX:
        case KEY_RY:
        case KEY_RZ: {
            float& field = Field(part, key);
            field = ReadFloat(value);
            if (!std::isfinite(field))
                m_notFinite.push_back({m_nSection, key, std::string(value)});
            break;
        }
        case KEY_START:
            part.starttime = ParseInt(value);
            break;
        case KEY_END:
            part.endtime = ParseInt(value);
            break;
        case KEY_TYPE:
            part.movement_type = ParseInt(value);
            break;
        case KEY_FUCTION:
            part.fuction.assign(value);
            break;
        case KEY_OTHER:
            break;
        }
    }

    // Keeps the run of parts from 1 and reports the values that stayed not
    // finite (they read as 0, as GetFloat gives them).
    void Finish()
    {
        std::size_t count = 0;
        while (count < m_exists.size() && m_exists[count])
            ++count;
        m_parts.resize(m_base + count);

        // Each key named by its last setting, in the order the parts and
        // their keys are read.
        std::stable_sort(m_notFinite.begin(), m_notFinite.end(), [](const notFiniteSet& a, const notFiniteSet& b) {
            return a.nPart != b.nPart ? a.nPart < b.nPart : a.nKey < b.nKey;
        });
        for (std::size_t i = 0; i < m_notFinite.size(); ++i) {
            const notFiniteSet& n = m_notFinite[i];
            const bool bLast = i + 1 == m_notFinite.size() || m_notFinite[i + 1].nPart != n.nPart
                               || m_notFinite[i + 1].nKey != n.nKey;
            if (!bLast || n.nPart > static_cast<long>(count))
                continue;
            float& field = Field(m_parts[m_base + static_cast<std::size_t>(n.nPart) - 1], n.nKey);
            if (std::isfinite(field))
                continue;
            field = 0.0f;
            if (m_report.notFinite.size() < kMaxNotFiniteNamed)
                m_report.notFinite.push_back({static_cast<int>(n.nPart), std::string(kKeyNames[n.nKey]), n.text});
            ++m_report.nNotFinite;
        }
    }

    // Leaves the parts as they were.
    void Undo() { m_parts.resize(m_base); }

private:
    static float& Field(scriptPartForHexapod& part, int key)
    {
        float* const fields[kFloatKeys] = {&part.x, &part.y, &part.z, &part.rx, &part.ry, &part.rz};
        return *fields[key];
    }

    std::deque<scriptPartForHexapod>& m_parts;
    const std::size_t m_base;
    const long m_limit;
    scriptReadReport& m_report;
    bool m_bInSection = false;  // after a header with a name: the store's section is not empty
    long m_nSection = 0;        // the part the lines go to, 0 for none
    std::vector<char> m_exists;
    std::vector<notFiniteSet> m_notFinite;
};

}  // namespace

bool ReadScriptFile(const std::string& path, std::deque<scriptPartForHexapod>& parts, scriptReadReport& report)
{
    report = scriptReadReport{};
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        report.nError = errno;
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        report.nError = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(fd);
        return false;
    }

    // A section with keys takes six bytes at least ("[n]", a line end, a
    // key and a line end), so the number of the last part a file can hold
    // follows from its size. A file whose size is not known (a pipe) is read
    // whole first.
    std::string whole;
    if (!S_ISREG(st.st_mode)) {
        char buffer[1 << 16];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n == 0)
                break;
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                report.nError = errno;
                ::close(fd);
                return false;
            }
            whole.append(buffer, static_cast<std::size_t>(n));
        }
    }
    const long long size =
        S_ISREG(st.st_mode) ? static_cast<long long>(st.st_size) : static_cast<long long>(whole.size());
    CScriptParser parser(parts, static_cast<long>(std::min<long long>(size / 4 + 2, INT_MAX)), report);

    // Line by line through a buffer that holds at least the longest line:
    // a script of a million parts never sits in memory as text.
    std::vector<char> buffer(whole.empty() ? std::size_t(1) << 20 : whole.size() + 1);
    std::size_t wholeUsed = 0;
    std::size_t kept = 0;
    for (bool bEnd = false; !bEnd;) {
        if (kept == buffer.size())
            buffer.resize(buffer.size() * 2);
        ssize_t n;
        if (S_ISREG(st.st_mode)) {
            n = ::read(fd, buffer.data() + kept, buffer.size() - kept);
        } else {
            n = static_cast<ssize_t>(std::min(whole.size() - wholeUsed, buffer.size() - kept));
            std::memcpy(buffer.data() + kept, whole.data() + wholeUsed, static_cast<std::size_t>(n));
            wholeUsed += static_cast<std::size_t>(n);
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            report.nError = errno;
            parser.Undo();
            ::close(fd);
            return false;
        }
        bEnd = n == 0;
        const char* data = buffer.data();
        const std::size_t available = kept + static_cast<std::size_t>(n);
        report.bBinary = report.bBinary || std::memchr(data + kept, '\0', static_cast<std::size_t>(n)) != nullptr;
        std::size_t pos = 0;
        for (;;) {
            const void* newline = std::memchr(data + pos, '\n', available - pos);
            if (!newline)
                break;
            const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(newline) - data);
            parser.Line(std::string_view(data + pos, end - pos));
            pos = end + 1;
        }
        if (bEnd && pos < available) {
            parser.Line(std::string_view(data + pos, available - pos));
            pos = available;
        }
        kept = available - pos;
        std::memmove(buffer.data(), data + pos, kept);
    }
    ::close(fd);
    parser.Finish();
    return true;
}
