#pragma once

#include <string>

// The text of a configuration file without one of its sections: from its
// "[name]" line to the blank line that ends it (the demo's files end their
// lines in "\r\n", as the program writes them). Unchanged without it.
inline std::string WithoutSection(std::string text, const std::string& name)
{
    const std::size_t begin = text.find("[" + name + "]\r\n");
    if (begin == std::string::npos)
        return text;
    const std::size_t end = text.find("\r\n\r\n", begin);
    text.erase(begin, end == std::string::npos ? std::string::npos : end + 4 - begin);
    return text;
}
