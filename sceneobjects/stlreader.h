#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "values/vector3.h"

// One triangle of a binary STL file.
struct StlFacet {
    Vector3 normal;
    Vector3 vertex[3];

    friend bool operator==(const StlFacet&, const StlFacet&) = default;
};

using StlFacetSink = std::function<void(const StlFacet&)>;

// Reads the binary STL format (little-endian): an 80-byte header, the facet
// count as a signed 32-bit integer (negative: no facets), then 50-byte facets
// of normal, three vertices and a 2-byte attribute, which is ignored.
//
// Bytes are fed in pieces of any size; every facet goes to the sink as soon
// as it is complete, so a file that ends early keeps its complete facets.
// Bytes after the promised facets are ignored. Nothing is kept or allocated
// in proportion to the count a file claims: a broken count costs nothing.
//
// Vertex coordinates are divided by the divisor (the scene passes 10: its STL
// files hold ten times its coordinates); normals are passed on as read.
//
// Threads: one reader belongs to one thread; readers are independent.
class CStlReader {
public:
    explicit CStlReader(StlFacetSink sink, float divisor = 1.0f);

    void Feed(const unsigned char* data, std::size_t size);

    // True once the header is in and every promised facet was passed on:
    // the rest of the file need not be read.
    bool Done() const { return HeaderRead() && m_remaining == 0; }
    bool HeaderRead() const { return m_headerFill == kHeaderSize; }
    // The count field (0 until the header is complete).
    std::int32_t DeclaredCount() const { return m_declaredCount; }
    std::uint32_t FacetsRead() const { return m_facetsRead; }

    static constexpr std::size_t kHeaderSize = 84;  // header and count
    static constexpr std::size_t kFacetSize = 50;

private:
    // Passes on count whole facets that lie in a row.
    void Emit(const unsigned char* facets, std::uint32_t count);

    StlFacetSink m_sink;
    float m_divisor;
    unsigned char m_header[kHeaderSize] = {};
    std::size_t m_headerFill = 0;
    unsigned char m_partial[kFacetSize] = {};
    std::size_t m_partialFill = 0;
    std::int32_t m_declaredCount = 0;
    std::uint32_t m_remaining = 0;
    std::uint32_t m_facetsRead = 0;
};

// Reads a binary STL from an open file descriptor, from its current offset to
// the end of the file or of the promised facets, through a 64 KiB buffer. A
// read error ends the file there. Returns the number of facets passed on.
std::uint32_t ReadStl(int fd, const StlFacetSink& sink, float divisor = 1.0f);

// Reads a binary STL held in memory. Returns the number of facets passed on.
std::uint32_t ReadStl(const unsigned char* data, std::size_t size, const StlFacetSink& sink, float divisor = 1.0f);

// The scene's geometry files: reads "Geometrie/" + fileName (relative to the
// working directory; fileName may hold further folders). When there is no
// file at that path, or it cannot be opened as a regular file, the user gets
// the error message and the result is false; otherwise every facet read goes
// to the sink and the result is true, also for a file that ends early. A
// file that ends before the facets it promises, or that promises none but
// holds some, is named in a warning with the facets read; the same file in
// the same state is told once per run, not once per object that uses it.
bool ReadGeometryFile(const std::string& fileName, const StlFacetSink& sink, float divisor = 1.0f);
