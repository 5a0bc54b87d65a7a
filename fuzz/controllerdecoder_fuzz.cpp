// Feeds arbitrary bytes to the virtual controller's decoders of every
// protocol, once whole and once in pieces whose sizes the input chooses: a
// pseudo-terminal hands over whatever it has, so the batches, the commands on
// their own and the faults (with their offsets and texts) must not depend on
// where the reads split the line. No input may crash a decoder.

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "tools/virtualcontroller/maestrodecoder.h"
#include "tools/virtualcontroller/servobatchdecoder.h"
#include "tools/virtualcontroller/ssc32decoder.h"
#include "tools/virtualcontroller/templatedecoder.h"

namespace {

constexpr std::array<int, 6> kChannels{0, 1, 2, 3, 4, 5};

std::unique_ptr<CTemplateDecoder> TemplateDecoder(const std::string& text, int nBits)
{
    std::string error;
    std::unique_ptr<CTemplateDecoder> decoder = CTemplateDecoder::Make(text, nBits, error);
    if (!decoder)
        __builtin_trap();  // the templates below are good ones
    return decoder;
}

std::unique_ptr<CPoseDecoder> MakeDecoder(std::uint8_t nChoice)
{
    switch (nChoice % 6) {
    case 0:
        return std::make_unique<CServoBatchDecoder>();
    case 1:
        return std::make_unique<CMaestroDecoder>(kChannels, std::nullopt);
    case 2:
        return std::make_unique<CMaestroDecoder>(std::array<int, 6>{12, 3, 4, 5, 6, 7}, 12);
    case 3:
        return std::make_unique<CSsc32Decoder>(kChannels);
    case 4:
        return TemplateDecoder("{p1},{p2},{p3},{p4},{p5},{p6}\\n", 16);
    default:
        return TemplateDecoder("\\xFF\\xFF{S1}{S2}{S3}{S4}{S5}{S6}", 16);
    }
}

struct decoded {
    std::vector<servoBatch> batches;
    std::vector<servoCommand> commands;
    std::vector<decodeError> errors;
};

void Take(CPoseDecoder& decoder, decoded& into)
{
    for (servoBatch& b : decoder.TakeBatches())
        into.batches.push_back(b);
    for (servoCommand& c : decoder.TakeCommands())
        into.commands.push_back(c);
    for (decodeError& e : decoder.TakeErrors())
        into.errors.push_back(e);
}

bool Same(const decoded& a, const decoded& b)
{
    if (a.batches.size() != b.batches.size() || a.commands.size() != b.commands.size()
        || a.errors.size() != b.errors.size())
        return false;
    for (std::size_t i = 0; i < a.batches.size(); ++i) {
        const servoBatch& x = a.batches[i];
        const servoBatch& y = b.batches[i];
        if (x.number != y.number || x.offset != y.offset || x.nBytes != y.nBytes || x.values != y.values
            || x.nTimeMs != y.nTimeMs)
            return false;
    }
    for (std::size_t i = 0; i < a.commands.size(); ++i) {
        const servoCommand& x = a.commands[i];
        const servoCommand& y = b.commands[i];
        if (x.offset != y.offset || x.nServo != y.nServo || x.nValue != y.nValue)
            return false;
    }
    for (std::size_t i = 0; i < a.errors.size(); ++i) {
        const decodeError& x = a.errors[i];
        const decodeError& y = b.errors[i];
        if (x.kind != y.kind || x.offset != y.offset || x.text != y.text)
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::uint8_t nChoice = data[0];
    const std::uint8_t nPieceSeed = data[1];
    const char* bytes = reinterpret_cast<const char*>(data + 2);
    const std::size_t nCount = size - 2;

    std::unique_ptr<CPoseDecoder> whole = MakeDecoder(nChoice);
    std::unique_ptr<CPoseDecoder> pieces = MakeDecoder(nChoice);
    decoded fromWhole;
    decoded fromPieces;

    whole->Feed(bytes, nCount);
    whole->Flush();
    Take(*whole, fromWhole);

    // Piece sizes from 0 to 15, from a seed that walks along the input.
    std::size_t at = 0;
    unsigned seed = nPieceSeed;
    while (at < nCount) {
        seed = seed * 1103515245u + 12345u;
        const std::size_t n = std::min<std::size_t>((seed >> 16) % 16, nCount - at);
        pieces->Feed(bytes + at, n);
        at += n;
        Take(*pieces, fromPieces);
    }
    pieces->Flush();
    Take(*pieces, fromPieces);

    if (!Same(fromWhole, fromPieces) || whole->CurrentValues() != pieces->CurrentValues())
        __builtin_trap();
    return 0;
}
