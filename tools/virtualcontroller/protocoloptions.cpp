#include "tools/virtualcontroller/protocoloptions.h"

#include <algorithm>
#include <charconv>

#include "tools/virtualcontroller/maestrodecoder.h"
#include "tools/virtualcontroller/servobatchdecoder.h"
#include "tools/virtualcontroller/ssc32decoder.h"
#include "tools/virtualcontroller/templatedecoder.h"

namespace {

const unsigned kBaudRates[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400};

std::optional<int> WholeNumber(const std::string& text)
{
    int n = 0;
    const char* const end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, n);
    if (text.empty() || ec != std::errc() || ptr != end)
        return std::nullopt;
    return n;
}

// The six channels of "0,1,2,3,4,5", or none.
std::optional<std::array<int, 6>> ChannelList(const std::string& text)
{
    std::array<int, 6> channels{};
    std::size_t start = 0;
    for (std::size_t i = 0; i < channels.size(); ++i) {
        const std::size_t comma = text.find(',', start);
        if ((comma == std::string::npos) != (i + 1 == channels.size()))
            return std::nullopt;
        const std::optional<int> n = WholeNumber(text.substr(start, comma - start));
        if (!n)
            return std::nullopt;
        channels[i] = *n;
        start = comma + 1;
    }
    return channels;
}

// The highest channel of each protocol that has channels; 0 for one without.
int HighestChannel(const std::string& protocol)
{
    if (protocol == "maestro")
        return 23;
    if (protocol == "ssc32")
        return 31;
    return 0;
}

}  // namespace

bool protocolOptions::Take(int argc, char** argv, int& i, std::string& problem)
{
    const std::string arg = argv[i];
    std::string* target = nullptr;
    std::optional<std::string>* optional = nullptr;
    if (arg == "--protocol")
        target = &strProtocol;
    else if (arg == "--channels")
        optional = &channels;
    else if (arg == "--device")
        optional = &device;
    else if (arg == "--baud")
        optional = &baud;
    else if (arg == "--template")
        optional = &pattern;
    else if (arg == "--template-bits")
        optional = &bits;
    else
        return false;
    if (i + 1 == argc) {
        problem = arg + " needs a value";
        return true;
    }
    const std::string value = argv[++i];
    if (target)
        *target = value;
    else
        *optional = value;
    return true;
}

std::string protocolOptions::Check() const
{
    if (strProtocol != "standard" && strProtocol != "maestro" && strProtocol != "ssc32" && strProtocol != "template")
        return "unknown protocol " + strProtocol + " (standard, maestro, ssc32 or template)";
    if ((pattern || bits) && strProtocol != "template")
        return std::string(pattern ? "--template" : "--template-bits") + " is for --protocol template";
    if (strProtocol == "template") {
        if (!pattern)
            return "--protocol template needs --template TEXT";
        const std::optional<int> n = bits ? WholeNumber(*bits) : 16;
        if (!n || (*n != 8 && *n != 10 && *n != 12 && *n != 16 && *n != 24))
            return "--template-bits " + *bits + ": not 8, 10, 12, 16 or 24";
        std::string error;
        if (!CTemplateDecoder::Make(*pattern, *n, error))
            return "--template: " + error;
    }
    if (baud) {
        const std::optional<int> n = WholeNumber(*baud);
        if (!n || std::find(std::begin(kBaudRates), std::end(kBaudRates), static_cast<unsigned>(*n)) == std::end(kBaudRates))
            return "--baud " + *baud + ": not one of 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400";
    }
    const int nHighest = HighestChannel(strProtocol);
    if (channels) {
        if (nHighest == 0)
            return "--channels is for --protocol maestro or ssc32";
        const std::optional<std::array<int, 6>> list = ChannelList(*channels);
        if (!list)
            return "--channels " + *channels + ": not six channels separated by commas";
        for (std::size_t i = 0; i < list->size(); ++i) {
            if ((*list)[i] < 0 || (*list)[i] > nHighest)
                return "--channels " + *channels + ": channel " + std::to_string((*list)[i]) + " outside 0.."
                       + std::to_string(nHighest);
            if (std::find(list->begin(), list->begin() + static_cast<long>(i), (*list)[i]) != list->begin() + static_cast<long>(i))
                return "--channels " + *channels + ": channel " + std::to_string((*list)[i]) + " twice";
        }
    }
    if (device) {
        if (strProtocol != "maestro")
            return "--device is for --protocol maestro";
        const std::optional<int> n = WholeNumber(*device);
        if (!n || *n < 0 || *n > 127)
            return "--device " + *device + ": not a device number 0..127";
    }
    return {};
}

unsigned protocolOptions::Baud() const
{
    return baud ? static_cast<unsigned>(*WholeNumber(*baud)) : 9600;
}

std::array<int, 6> protocolOptions::Channels() const
{
    return channels ? *ChannelList(*channels) : std::array<int, 6>{0, 1, 2, 3, 4, 5};
}

int protocolOptions::TemplateBits() const
{
    return bits ? *WholeNumber(*bits) : 16;
}

std::unique_ptr<CPoseDecoder> protocolOptions::MakeDecoder() const
{
    if (strProtocol == "template") {
        std::string error;
        return CTemplateDecoder::Make(*pattern, TemplateBits(), error);
    }
    if (strProtocol == "maestro")
        return std::make_unique<CMaestroDecoder>(Channels(), device ? WholeNumber(*device) : std::nullopt);
    if (strProtocol == "ssc32")
        return std::make_unique<CSsc32Decoder>(Channels());
    return std::make_unique<CServoBatchDecoder>();
}

std::string protocolOptions::Describe() const
{
    if (strProtocol == "standard")
        return {};
    if (strProtocol == "template")
        return "protocol template " + *pattern + " at " + std::to_string(TemplateBits())
               + " bits, each servo's first placeholder shown";
    const std::array<int, 6> list = Channels();
    std::string text = "protocol " + strProtocol + ", servos 0..5 on channels ";
    for (std::size_t i = 0; i < list.size(); ++i)
        text += (i == 0 ? "" : ",") + std::to_string(list[i]);
    text += ", pulse widths in µs";
    if (device)
        text += ", device " + *device;
    return text;
}
