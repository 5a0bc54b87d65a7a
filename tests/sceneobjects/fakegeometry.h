#pragma once

#include <string>
#include <vector>

#include "sceneobjects/openglobject.h"

// Stands in for the GL compiler: hands out list numbers 1, 2, ... and counts.
// A file name in failing compiles to nothing, as an unreadable STL does.
class CFakeGeometry : public IObjectGeometry {
public:
    unsigned Compile(const std::string& fileName) override
    {
        compiled.push_back(fileName);
        if (fileName == failing)
            return 0;
        return ++lastList;
    }
    void Release(unsigned list) override { released.push_back(list); }

    std::string failing = "broken.stl";
    std::vector<std::string> compiled;
    std::vector<unsigned> released;
    unsigned lastList = 0;
};
