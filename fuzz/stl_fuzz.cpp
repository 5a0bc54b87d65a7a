// Feeds arbitrary bytes to the STL reader, once whole and once in pieces of a
// size the input chooses: nothing may crash, hang or leak, the pieces must
// give exactly the facets of the whole, and no facet may come from bytes the
// input does not have.

#include <cstdint>
#include <cstring>

#include "sceneobjects/stlreader.h"

namespace {

struct Digest {
    std::uint64_t hash = 1469598103934665603ull;
    std::uint32_t facets = 0;

    void Add(const StlFacet& f)
    {
        // The bits, not the values: NaN facets must compare too.
        unsigned char bytes[sizeof(StlFacet)];
        std::memcpy(bytes, &f, sizeof bytes);
        for (unsigned char b : bytes)
            hash = (hash ^ b) * 1099511628211ull;
        ++facets;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t piece = 1 + data[0] % 97;
    ++data;
    --size;

    Digest whole;
    const std::uint32_t n = ReadStl(data, size, [&](const StlFacet& f) { whole.Add(f); }, 10.0f);

    Digest split;
    CStlReader reader([&](const StlFacet& f) { split.Add(f); }, 10.0f);
    for (std::size_t at = 0; at < size; at += piece)
        reader.Feed(data + at, size - at < piece ? size - at : piece);

    const std::size_t available = size < CStlReader::kHeaderSize ? 0 : (size - CStlReader::kHeaderSize) / CStlReader::kFacetSize;
    if (n != whole.facets || whole.facets != split.facets || whole.hash != split.hash || n > available)
        __builtin_trap();
    return 0;
}
