#pragma once

#include <string>

#include "tempdir.h"

// A figure of the user guide that comes from a run: the text between its
// "<!-- Lauf: name -->" and the next "<!-- Ende -->" (empty without one).
// scripts/guide-figures.sh writes them; the tests hold them to a run.
inline std::string GuideFigure(const std::string& name)
{
    const std::string guide = ReadTextFile(KELMARIND_EXAMPLES_DIR "/../docs/benutzerhandbuch.md");
    const std::string mark = "<!-- Lauf: " + name + " -->";
    const std::size_t begin = guide.find(mark);
    if (begin == std::string::npos)
        return {};
    const std::size_t from = begin + mark.size();
    const std::size_t end = guide.find("<!-- Ende -->", from);
    return end == std::string::npos ? std::string() : guide.substr(from, end - from);
}
