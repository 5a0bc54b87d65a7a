#include "app/commandlineoptions.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string_view>

namespace {

// Qt's options common to every application, the X11 ones among them. Qt
// takes them with one dash or two.
constexpr std::string_view kToolkitOptionsWithValue[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "qwindowicon", "qwindowtitle",
    "session",  "display",            "geometry",      "title",  "icon",            "name",        "style",
    "stylesheet",
};
constexpr std::string_view kToolkitFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};
// Given as "-NAME=VALUE".
constexpr std::string_view kToolkitOptionsWithEquals[] = {"style", "stylesheet", "qmljsdebugger", "dialogs",
                                                          "fontengine"};

template <std::size_t N>
bool Names(const std::string_view (&names)[N], std::string_view name)
{
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

// The option's name without its dashes; empty for an argument that is none.
std::string_view OptionName(std::string_view arg)
{
    if (arg.size() < 2 || arg[0] != '-')
        return {};
    arg.remove_prefix(arg[1] == '-' ? 2 : 1);
    return arg;
}

}  // namespace

std::vector<std::string> ArgumentsWithoutToolkitOptions(int argc, char** argv)
{
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        const std::string_view name = OptionName(argv[i]);
        const std::size_t equals = name.find('=');
        if (equals != std::string_view::npos && Names(kToolkitOptionsWithEquals, name.substr(0, equals)))
            continue;
        if (Names(kToolkitFlags, name))
            continue;
        if (Names(kToolkitOptionsWithValue, name)) {
            ++i;
            continue;
        }
        arguments.emplace_back(argv[i]);
    }
    return arguments;
}

std::optional<int> AnswerCommandLine(int argc, char** argv, workingFolderChoice& choice)
{
    choice = ChooseWorkingFolder(ArgumentsWithoutToolkitOptions(argc, argv));
    switch (choice.kind) {
    case workingFolderChoice::Kind::Help:
        std::fputs(kWorkingFolderUsage, stdout);
        return 0;
    case workingFolderChoice::Kind::Version:
        std::printf("kelmarind %s\n", KELMARIND_VERSION);
        return 0;
    case workingFolderChoice::Kind::Error:
        std::fprintf(stderr, "kelmarind: %s\n\n%s", choice.error.c_str(), kWorkingFolderUsage);
        return 2;
    default:
        return std::nullopt;
    }
}
