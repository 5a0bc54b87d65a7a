#include "scene/openglobjectgeometry.h"

#include <GL/gl.h>

#include "config/messagebox.h"
#include "scene/openglfunctions.h"
#include "sceneobjects/stlreader.h"

COpenGLObjectGeometry::COpenGLObjectGeometry(COpenGLFunctions& functions)
    : m_functions(functions)
{
}

unsigned COpenGLObjectGeometry::Compile(const std::string& fileName)
{
    if (!m_functions.MakeCurrent())
        return 0;

    // The list is opened at the first facet, not before the file is looked
    // at: a missing file shows a message box, whose event loop may draw a
    // frame, and that frame must not end up in the list.
    // A file that ends early is told about after it was read, while the
    // list would still be open: the warning waits until the list is closed.
    CHeldMessages held;
    GLuint list = 0;
    bool bOpen = false;
    auto open = [&] {
        if (bOpen)
            return;
        bOpen = true;
        if (!m_functions.MakeCurrent())
            return;
        list = glGenLists(1);
        if (list == 0)
            return;
        glNewList(list, GL_COMPILE);
        glPushMatrix();
        glPolygonMode(GL_FRONT, GL_FILL);
        glPolygonMode(GL_BACK, GL_FILL);
    };
    const bool ok = ReadGeometryFile(
        fileName,
        [&](const StlFacet& facet) {
            open();
            if (list != 0)
                COpenGLFunctions::EmitStlFacet(facet);
        },
        COpenGLFunctions::kStlUnitsPerSceneUnit);
    if (!ok)
        return 0;

    // A file without facets still gets its (empty) list.
    open();
    if (list == 0)
        return 0;
    glPopMatrix();
    glEndList();
    return list;
}

void COpenGLObjectGeometry::Release(unsigned list)
{
    // After the context is gone its lists are gone with it.
    if (list != 0 && m_functions.MakeCurrent())
        glDeleteLists(list, 1);
}
