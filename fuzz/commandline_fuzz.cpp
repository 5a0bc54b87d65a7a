// Splits arbitrary bytes into lines at '\n', as the command connection does,
// and parses each line on its own. Every error text goes back to the client
// after "ERR ", so it must be short printable ASCII whatever bytes it names.
// Only a blank line within the limit may go unanswered: any other line gets
// a command or an error. Verbs and WATCH's ON/OFF are case-insensitive, so
// the line with the case of its letters swapped must parse to the same
// command. Nothing may crash, hang or leak.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "net/commandline.h"

namespace {

constexpr std::size_t kMaxErrorText = 80;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string SwapCase(std::string_view text)
{
    std::string swapped(text);
    for (char& c : swapped) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return swapped;
}

std::string Upper(std::string_view text)
{
    std::string upper(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

std::string_view FirstWord(std::string_view line)
{
    std::size_t start = 0;
    while (start < line.size() && IsBlank(line[start]))
        ++start;
    std::size_t end = start;
    while (end < line.size() && !IsBlank(line[end]))
        ++end;
    return line.substr(start, end - start);
}

bool SameNumbers(const commandLine& a, const commandLine& b)
{
    return std::memcmp(a.numbers.data(), b.numbers.data(), sizeof a.numbers) == 0;
}

void CheckLine(std::string_view line)
{
    const commandLine command = ParseCommandLine(line);

    // The server takes one '\r' before the line end beyond the limit.
    std::string_view body = line;
    if (!body.empty() && body.back() == '\r')
        body.remove_suffix(1);
    if ((command.strError == "line too long") != (body.size() > kMaxCommandLine))
        __builtin_trap();

    if (command.strError.size() > kMaxErrorText)
        __builtin_trap();
    for (char c : command.strError) {
        if (c < 0x20 || c > 0x7e)
            __builtin_trap();
    }

    // A blank line over the limit is still too long and gets its error.
    bool bBlank = body.size() <= kMaxCommandLine;
    for (char c : body)
        bBlank = bBlank && IsBlank(c);
    const bool bNoReply = command.strError.empty() && command.verb == commandVerb::None;
    if (bNoReply != bBlank)
        __builtin_trap();
    if (!command.strError.empty() || command.verb == commandVerb::None)
        return;

    if (Upper(FirstWord(body)) != VerbName(command.verb))
        __builtin_trap();
    if (command.verb == commandVerb::Move || command.verb == commandVerb::MoveRel) {
        for (float number : command.numbers) {
            if (!std::isfinite(number))
                __builtin_trap();
        }
    }
    if (command.verb == commandVerb::Auth) {
        if (command.strToken.empty())
            __builtin_trap();
        for (char c : command.strToken) {
            if (IsBlank(c))
                __builtin_trap();
        }
    }

    // Only the token keeps its case.
    const commandLine swapped = ParseCommandLine(SwapCase(line));
    if (!swapped.strError.empty() || swapped.verb != command.verb || !SameNumbers(swapped, command)
        || swapped.bOn != command.bOn || swapped.strToken.size() != command.strToken.size())
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = input.find('\n', start);
        // The bytes after the last '\n' are parsed too: the parser must not
        // rely on the server holding back an unfinished line.
        CheckLine(input.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return 0;
}
