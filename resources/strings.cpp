#include "resources/strings.h"

namespace {

struct entry {
    int nId;
    const char* text;
};

const entry kStrings[] = {
    {IDR_MAINFRAME, "Kelmarind"},
    {AFX_IDS_IDLEMESSAGE, "Bereit"},
};

}  // namespace

const char* LoadStringResource(int nId)
{
    for (const entry& e : kStrings) {
        if (e.nId == nId)
            return e.text;
    }
    return nullptr;
}
