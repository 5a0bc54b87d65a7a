#pragma once

#include <string>

#include "sceneobjects/openglobject.h"

class COpenGLFunctions;

// Compiles an object's STL file into a GL display list and frees lists
// again, in the render context's GL context. The render context installs it
// for all objects (SetObjectGeometry) while its context exists.
//
// Threads: user-interface thread only, like the context.
class COpenGLObjectGeometry : public IObjectGeometry {
public:
    explicit COpenGLObjectGeometry(COpenGLFunctions& functions);

    // A new list holding the file's facets as polygons (the matrix pushed,
    // front and back faces filled), or 0 when the file cannot be read (the
    // user has been told why) or there is no GL context.
    unsigned Compile(const std::string& fileName) override;
    // Frees the list; without the context nothing is left to free.
    void Release(unsigned list) override;

private:
    COpenGLFunctions& m_functions;
};
