#pragma once

#include <array>
#include <string>
#include <string_view>

// One line of the command connection, parsed. Verbs are case-insensitive;
// numbers use '.' as the decimal point and must be finite.
//
//   AUTH token | MOVE x y z A B C | MOVEREL dx dy dz dA dB dC | HOME | POSE?
//   STOP | RELEASE | PLAY | RECORD | STOPREC | STATUS? | RANGE?
//   WATCH ON|OFF | QUIT

enum class commandVerb {
    None,  // an empty line: no command, no reply
    Auth, Move, MoveRel, Home, PoseQuery, Stop, Release,
    Play, Record, StopRec, StatusQuery, RangeQuery, Watch, Quit,
};

struct commandLine {
    commandVerb verb = commandVerb::None;
    std::string strError;               // set when the line is not a valid command: the reason, in English
    std::array<float, 6> numbers{};     // MOVE, MOVEREL: x y z A B C
    std::string strToken;               // AUTH
    bool bOn = false;                   // WATCH
};

// The longest line taken, without its line end.
constexpr std::size_t kMaxCommandLine = 256;

// line without its line end; a trailing '\r' is ignored.
commandLine ParseCommandLine(std::string_view line);

// The verb as written in replies ("MOVE", "MOVEREL", ...).
const char* VerbName(commandVerb verb);
