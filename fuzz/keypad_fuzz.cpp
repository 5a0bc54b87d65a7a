// Feeds arbitrary bytes to the remote keypad, once whole and once in pieces
// whose sizes the input chooses (empty pieces included): the serial port
// hands over whatever it has read, so the messages and the state left behind
// must not depend on where the reads split the line. Each message must also
// be what the framing rules give when read off the whole input at once, so
// a fault at the length limit or in the bracket handling is caught even
// when it is the same for every split.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "link/remotekeypad.h"

namespace {

// The message each ')' hands over, read off the whole input by the framing
// rules: the bytes from the last '(' before it up to the first ')' after that
// '(' (a later ')' repeats them), "" when there is no '(' before it, and ""
// when they are longer than the limit (dropped, and nothing is collected
// until the next '(').
std::vector<std::string> Expected(const char* bytes, std::size_t size)
{
    std::vector<std::string> messages;
    const char* open = nullptr;   // just past the last '('
    const char* close = nullptr;  // the first ')' after it
    for (std::size_t i = 0; i < size; ++i) {
        if (bytes[i] == '(') {
            open = bytes + i + 1;
            close = nullptr;
        } else if (bytes[i] == ')') {
            if (close == nullptr)
                close = bytes + i;
            std::string text = open != nullptr ? std::string(open, close) : std::string();
            if (text.size() > CRemoteKeypad::kMaxMessage)
                text.clear();
            messages.push_back(text);
        }
    }
    return messages;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first byte says how many piece sizes follow (1 to 8); the pieces
    // take these sizes in turn, 0 to 255 bytes each (1 each when all are 0).
    if (size == 0)
        return 0;
    const std::size_t nSizes = 1 + data[0] % 8;
    if (size < 1 + nSizes)
        return 0;
    const uint8_t* sizes = data + 1;
    const char* bytes = reinterpret_cast<const char*>(data + 1 + nSizes);
    const std::size_t n = size - 1 - nSizes;

    std::vector<std::string> whole;
    CRemoteKeypad one;
    one.SetHandler([&](const std::string& text) { whole.push_back(text); });
    one.Feed(bytes, n);

    std::vector<std::string> pieces;
    CRemoteKeypad other;
    other.SetHandler([&](const std::string& text) { pieces.push_back(text); });
    const bool allEmpty = std::all_of(sizes, sizes + nSizes, [](uint8_t s) { return s == 0; });
    std::size_t at = 0;
    for (std::size_t k = 0; at < n; k = (k + 1) % nSizes) {
        const std::size_t want = allEmpty ? 1 : sizes[k];
        const std::size_t piece = want < n - at ? want : n - at;
        other.Feed(bytes + at, piece);
        at += piece;
    }

    if (whole != pieces || one.Buffer() != other.Buffer() || one.IsCollecting() != other.IsCollecting())
        __builtin_trap();
    if (whole != Expected(bytes, n))
        __builtin_trap();
    for (const std::string& text : whole) {
        // Only three-character texts "K?0" / "K?1" ask for anything.
        const CRemoteKeypad::message m = CRemoteKeypad::Decode(text);
        if (m.kind != CRemoteKeypad::Kind::None && (text.size() != 3 || text[0] != 'K'))
            __builtin_trap();
    }
    if (one.Buffer().size() > CRemoteKeypad::kMaxMessage)
        __builtin_trap();
    return 0;
}
