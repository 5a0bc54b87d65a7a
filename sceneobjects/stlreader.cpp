#include "sceneobjects/stlreader.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "config/messagebox.h"

namespace {

std::uint32_t LoadU32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// A facet's normal and vertices are twelve floats in a row, as in StlFacet.
static_assert(sizeof(StlFacet) == 12 * sizeof(float));

void Decode(const unsigned char* p, StlFacet& f)
{
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&f, p, sizeof f);
    } else {
        float* out = &f.normal.x;
        for (int i = 0; i < 12; ++i)
            out[i] = std::bit_cast<float>(LoadU32(p + 4 * i));
    }
}

// Divided, not multiplied by the reciprocal, so 3 / 10 gives the float
// nearest to 0.3. Four lanes at a time; the first three lanes hold the
// normal, which keeps its bits.
using Lanes = float __attribute__((vector_size(16)));
using LaneMask = std::int32_t __attribute__((vector_size(16)));

void Divide(StlFacet& f, float divisor)
{
    const LaneMask vertexLanes = {0, 0, 0, -1};
    Lanes v[3];
    std::memcpy(v, &f, sizeof v);
    v[0] = vertexLanes ? v[0] / divisor : v[0];
    v[1] /= divisor;
    v[2] /= divisor;
    std::memcpy(&f, v, sizeof v);
}

constexpr std::size_t kBufferSize = 64 * 1024;
const char* const kFolder = "Geometrie";

}  // namespace

CStlReader::CStlReader(StlFacetSink sink, float divisor)
    : m_sink(std::move(sink)), m_divisor(divisor)
{
}

void CStlReader::Feed(const unsigned char* data, std::size_t size)
{
    if (size == 0)
        return;
    if (m_headerFill < kHeaderSize) {
        const std::size_t take = std::min(size, kHeaderSize - m_headerFill);
        std::memcpy(m_header + m_headerFill, data, take);
        m_headerFill += take;
        data += take;
        size -= take;
        if (m_headerFill < kHeaderSize)
            return;
        m_declaredCount = static_cast<std::int32_t>(LoadU32(m_header + 80));
        m_remaining = m_declaredCount > 0 ? static_cast<std::uint32_t>(m_declaredCount) : 0;
    }
    if (m_remaining == 0 || size == 0)
        return;

    // A facet split between two pieces is completed first.
    if (m_partialFill > 0) {
        const std::size_t take = std::min(size, kFacetSize - m_partialFill);
        std::memcpy(m_partial + m_partialFill, data, take);
        m_partialFill += take;
        data += take;
        size -= take;
        if (m_partialFill < kFacetSize)
            return;
        m_partialFill = 0;
        Emit(m_partial, 1);
    }
    const std::size_t whole = std::min<std::size_t>(size / kFacetSize, m_remaining);
    Emit(data, static_cast<std::uint32_t>(whole));
    data += whole * kFacetSize;
    size -= whole * kFacetSize;
    if (m_remaining > 0 && size > 0) {
        std::memcpy(m_partial, data, size);
        m_partialFill = size;
    }
}

void CStlReader::Emit(const unsigned char* facets, std::uint32_t count)
{
    // Counted first: the sink may look at the reader.
    m_remaining -= count;
    m_facetsRead += count;
    if (!m_sink)
        return;
    StlFacet f;
    if (m_divisor == 1.0f) {
        for (std::uint32_t i = 0; i < count; ++i, facets += kFacetSize) {
            Decode(facets, f);
            m_sink(f);
        }
    } else {
        for (std::uint32_t i = 0; i < count; ++i, facets += kFacetSize) {
            Decode(facets, f);
            Divide(f, m_divisor);
            m_sink(f);
        }
    }
}

namespace {

void FeedFromFile(CStlReader& reader, int fd)
{
    const auto buffer = std::make_unique<unsigned char[]>(kBufferSize);
    while (!reader.Done()) {
        const ssize_t n = ::read(fd, buffer.get(), kBufferSize);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        reader.Feed(buffer.get(), static_cast<std::size_t>(n));
    }
}

// What is wrong with a file that was read to its end or to its last promised
// facet, in German; empty when nothing is.
std::string BrokenFileText(const CStlReader& reader, off_t fileSize)
{
    const std::string read = std::to_string(reader.FacetsRead());
    if (!reader.HeaderRead())
        return "ist kürzer als der Kopf einer STL-Datei (84 Bytes): " + read + " Facetten gelesen.";
    if (!reader.Done())
        return "ist kürzer als angegeben: " + read + " von " + std::to_string(reader.DeclaredCount()) +
               " Facetten gelesen.";
    const auto room = static_cast<std::uint64_t>(fileSize - static_cast<off_t>(CStlReader::kHeaderSize)) /
                      CStlReader::kFacetSize;
    if (reader.DeclaredCount() <= 0 && room > 0)
        return "gibt " + std::to_string(reader.DeclaredCount()) + " Facetten an, enthält aber Daten für " +
               std::to_string(room) + ": " + read + " Facetten gelesen.";
    return {};
}

// A file used by several objects (the six servos share one) is told about
// once; a file that changed since is told about again.
bool FirstReport(const std::string& path, const struct stat& st)
{
    static std::mutex mutex;
    static std::set<std::tuple<std::string, dev_t, ino_t, off_t, std::int64_t>> reported;
    const std::int64_t changed = std::int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec;
    const std::lock_guard lock(mutex);
    return reported.emplace(path, st.st_dev, st.st_ino, st.st_size, changed).second;
}

void ReportBrokenFile(const std::string& fileName, const std::string& what, std::uint32_t facetsRead)
{
    ShowMessage("COpenGLFunctions::IncludeSTLGeometry()\n\nDatei: \"" + fileName + "\"\nim Verzeichnis: \"" +
                    kFolder + "\"\n" + what + "\n\n" +
                    (facetsRead == 0 ? "Für dieses Objekt werden keine Geometriedaten verwendet."
                                     : "Für dieses Objekt werden nur die gelesenen Facetten verwendet."),
                MessageIcon::Warning, MessageButtons::Ok);
}

}  // namespace

std::uint32_t ReadStl(int fd, const StlFacetSink& sink, float divisor)
{
    CStlReader reader(sink, divisor);
    FeedFromFile(reader, fd);
    return reader.FacetsRead();
}

std::uint32_t ReadStl(const unsigned char* data, std::size_t size, const StlFacetSink& sink, float divisor)
{
    CStlReader reader(sink, divisor);
    reader.Feed(data, size);
    return reader.FacetsRead();
}

bool ReadGeometryFile(const std::string& fileName, const StlFacetSink& sink, float divisor)
{
    const std::string path = std::string(kFolder) + "/" + fileName;

    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        ShowMessage("COpenGLFunctions::IncludeSTLGeometry()\n\nProblem mit Datei: \"" + fileName +
                        "\"\nim Verzeichnis: \"" + kFolder +
                        "\".\n\nFür dieses Objekt werden keine Geometriedaten verwendet.",
                    MessageIcon::Error, MessageButtons::Ok);
        return false;
    }

    // Non-blocking, so a FIFO under that name cannot stall the program; only
    // a regular file is read (a device such as /dev/zero would never end).
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat opened;
    const bool regular = fd >= 0 && ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode);
    if (!regular) {
        if (fd >= 0)
            ::close(fd);
        ShowMessage("COpenGLFunctions::IncludeSTLGeometry()\n\nProblem mit Datei:" + fileName + "\nim Verzeichnis" +
                        kFolder + ".\n\nFür dieses Objekt werden keine Geometriedaten verwendet.",
                    MessageIcon::Error, MessageButtons::Ok);
        return false;
    }
    CStlReader reader(sink, divisor);
    FeedFromFile(reader, fd);
    ::close(fd);
    const std::string what = BrokenFileText(reader, opened.st_size);
    // Told after the file is closed: the box waits for the user.
    if (!what.empty() && FirstReport(path, opened))
        ReportBrokenFile(fileName, what, reader.FacetsRead());
    return true;
}
