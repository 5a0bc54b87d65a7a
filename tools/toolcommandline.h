#pragma once

// What every tool answers alike, as command-line programs do: --version,
// and a wrong argument named in one line on standard error before the usage,
// with status 2. The tools talk English.

#include <cstdio>
#include <optional>
#include <string>

// The package's version, which every tool reports.
#ifndef KELMARIND_VERSION
#error "KELMARIND_VERSION must be defined by the build"
#endif

// --help (or -h) and --version, answered on standard output: the exit
// status then, nothing for any other argument.
inline std::optional<int> AnswerHelpOrVersion(const std::string& arg, const char* tool, const char* usage)
{
    if (arg == "--help" || arg == "-h") {
        std::fputs(usage, stdout);
        return 0;
    }
    if (arg == "--version") {
        std::printf("%s %s\n", tool, KELMARIND_VERSION);
        return 0;
    }
    return std::nullopt;
}

inline int RejectArguments(const char* tool, const std::string& problem, const char* usage)
{
    std::fprintf(stderr, "%s: %s\n\n%s", tool, problem.c_str(), usage);
    return 2;
}

// The line for an argument the tool does not take.
inline std::string UnknownArgument(const std::string& arg)
{
    return (arg.size() > 1 && arg[0] == '-' ? "unknown option " : "unexpected argument ") + arg;
}
