#include "net/commandline.h"

#include <charconv>
#include <cmath>
#include <vector>

namespace {

struct verbEntry {
    const char* name;
    commandVerb verb;
    int nNumbers;  // -1: takes no numbers but its own argument
};

constexpr verbEntry kVerbs[] = {
    {"AUTH", commandVerb::Auth, -1},
    {"MOVE", commandVerb::Move, 6},
    {"MOVEREL", commandVerb::MoveRel, 6},
    {"HOME", commandVerb::Home, 0},
    {"POSE?", commandVerb::PoseQuery, 0},
    {"STOP", commandVerb::Stop, 0},
    {"RELEASE", commandVerb::Release, 0},
    {"PLAY", commandVerb::Play, 0},
    {"RECORD", commandVerb::Record, 0},
    {"STOPREC", commandVerb::StopRec, 0},
    {"STATUS?", commandVerb::StatusQuery, 0},
    {"RANGE?", commandVerb::RangeQuery, 0},
    {"WATCH", commandVerb::Watch, -1},
    {"QUIT", commandVerb::Quit, 0},
};

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::vector<std::string_view> Words(std::string_view line)
{
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsBlank(line[i]))
            ++i;
        const std::size_t start = i;
        while (i < line.size() && !IsBlank(line[i]))
            ++i;
        if (i > start)
            words.push_back(line.substr(start, i - start));
    }
    return words;
}

bool SameWord(std::string_view word, const char* upper)
{
    std::size_t i = 0;
    for (; upper[i] != '\0'; ++i) {
        if (i >= word.size())
            return false;
        char c = word[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c != upper[i])
            return false;
    }
    return i == word.size();
}

// The word as it may be shown in a reply: printable ASCII only, and short.
std::string Shown(std::string_view word)
{
    std::string shown;
    for (char c : word.substr(0, 32))
        shown += (c >= 0x21 && c <= 0x7e) ? c : '?';
    return shown;
}

}  // namespace

const char* VerbName(commandVerb verb)
{
    for (const verbEntry& entry : kVerbs) {
        if (entry.verb == verb)
            return entry.name;
    }
    return "";
}

commandLine ParseCommandLine(std::string_view line)
{
    commandLine command;
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    if (line.size() > kMaxCommandLine) {
        command.strError = "line too long";
        return command;
    }
    const std::vector<std::string_view> words = Words(line);
    if (words.empty())
        return command;

    const verbEntry* entry = nullptr;
    for (const verbEntry& candidate : kVerbs) {
        if (SameWord(words[0], candidate.name))
            entry = &candidate;
    }
    if (!entry) {
        command.strError = "unknown command " + Shown(words[0]);
        return command;
    }
    const std::size_t nArguments = words.size() - 1;

    switch (entry->verb) {
    case commandVerb::Auth:
        if (nArguments != 1) {
            command.strError = "AUTH takes the token";
            return command;
        }
        command.strToken = std::string(words[1]);
        break;
    case commandVerb::Watch:
        if (nArguments == 1 && (SameWord(words[1], "ON") || SameWord(words[1], "OFF"))) {
            command.bOn = SameWord(words[1], "ON");
        } else {
            command.strError = "WATCH takes ON or OFF";
            return command;
        }
        break;
    default:
        if (nArguments != static_cast<std::size_t>(entry->nNumbers)) {
            command.strError = entry->nNumbers == 0 ? std::string(entry->name) + " takes no arguments"
                                                    : std::string(entry->name) + " takes 6 numbers";
            return command;
        }
        for (int i = 0; i < entry->nNumbers; ++i) {
            const std::string_view word = words[static_cast<std::size_t>(i) + 1];
            float& number = command.numbers[static_cast<std::size_t>(i)];
            const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), number);
            if (error != std::errc() || end != word.data() + word.size() || !std::isfinite(number)) {
                command.strError = "not a number: " + Shown(word);
                return command;
            }
        }
        break;
    }
    command.verb = entry->verb;
    return command;
}
