#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "tools/virtualcontroller/posedecoder.h"

// The virtual controller's protocol options as given on its command line:
// --protocol, --template, --template-bits, --channels, --device and --baud. Read with Take(), checked as a
// whole with Check(), then turned into the protocol's decoder.
struct protocolOptions {
    std::string strProtocol = "standard";
    std::optional<std::string> channels;  // "--channels" as given
    std::optional<std::string> device;    // "--device" as given
    std::optional<std::string> baud;      // "--baud" as given
    std::optional<std::string> pattern;   // "--template" as given
    std::optional<std::string> bits;      // "--template-bits" as given

    // Takes argv[i] (and its value, advancing i) if it is one of the options
    // above. False for any other argument; a missing value is a problem.
    bool Take(int argc, char** argv, int& i, std::string& problem);
    // The problem with the options together, or empty.
    std::string Check() const;

    // Valid after an empty Check().
    unsigned Baud() const;
    std::array<int, 6> Channels() const;
    int TemplateBits() const;
    std::unique_ptr<CPoseDecoder> MakeDecoder() const;
    // What the controller tells the user about the protocol at start, or
    // empty for the standard protocol (whose output stays as it always was).
    std::string Describe() const;
};
