#include "scene/mainframeinterface.h"

#include <atomic>

namespace {
std::atomic<IMainFrame* (*)()> s_lookup{nullptr};
}

void SetMainFrameLookup(IMainFrame* (*lookup)())
{
    s_lookup.store(lookup);
}

IMainFrame* TheMainFrame()
{
    IMainFrame* (*lookup)() = s_lookup.load();
    return lookup ? lookup() : nullptr;
}
