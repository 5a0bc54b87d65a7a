/*
 * Draws the computed workspace as a translucent triangle surface and the platform's position as a
 * white cross. The constructor enters the object in theWorkspaceDrawing, through which the scene
 * calls Draw at the end of a frame. SetResult and Clear change the shared result; without one,
 * Draw shows only the cross.
 */
#include "scene/workspacedrawing.h"

#include <GL/gl.h>


CWorkspaceDrawing* theWorkspaceDrawing = nullptr;

CWorkspaceDrawing::CWorkspaceDrawing()
{
    theWorkspaceDrawing = this;
}

CWorkspaceDrawing::~CWorkspaceDrawing()
{
    // A newer drawing may have taken over the pointer, which must then stay.
    if (theWorkspaceDrawing == this)
        theWorkspaceDrawing = nullptr;
}

void CWorkspaceDrawing::SetResult(std::shared_ptr<const workspaceResult> result)
{
    m_pResult = std::move(result);
}

void CWorkspaceDrawing::Clear()
{
    m_pResult.reset();
}

void CWorkspaceDrawing::Draw(bool bLighting, const Vector3* pPlattform) const
{
    // The groups cover the state changed below, including the depth mask, blending and line width,
    // so the next frame starts unaffected.
    glPushAttrib(GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT | GL_LINE_BIT
                 | GL_LIGHTING_BIT);
    glPushMatrix();

    const workspaceSurface* surface = m_pResult ? &m_pResult->surface : nullptr;
    if (surface && surface->TriangleCount() > 0) {
        // Translucent and without depth writes, so everything inside and
        // behind it stays visible; both sides shaded alike.
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        if (bLighting) {
            glEnable(GL_LIGHTING);
            glEnable(GL_COLOR_MATERIAL);
            glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
            glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
            glEnable(GL_NORMALIZE);
        } else {
            glDisable(GL_LIGHTING);
        }
        glColor4fv(kColor);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        // Vertices and normals are tightly packed floats sharing one index, so there must be a
        // normal for each vertex.
        glVertexPointer(3, GL_FLOAT, 0, surface->vertices.data());
        glNormalPointer(GL_FLOAT, 0, surface->normals.data());
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(surface->indices.size()), GL_UNSIGNED_INT,
                       surface->indices.data());
        // Client array state is not covered by glPushAttrib and has to be switched off by hand.
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
    }

    // Where the platform is now, seen through the surface.
    if (pPlattform) {
        const Vector3 p = *pPlattform;
        glDisable(GL_LIGHTING);
        // Without the depth test the cross also shows through solid objects in front of it.
        glDisable(GL_DEPTH_TEST);
        glLineWidth(2.0f);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        glBegin(GL_LINES);
        glVertex3f(p.x - 1.0f, p.y, p.z);
        glVertex3f(p.x + 1.0f, p.y, p.z);
        glVertex3f(p.x, p.y - 1.0f, p.z);
        glVertex3f(p.x, p.y + 1.0f, p.z);
        glVertex3f(p.x, p.y, p.z - 1.0f);
        glVertex3f(p.x, p.y, p.z + 1.0f);
        glEnd();
    }

    glPopMatrix();
    glPopAttrib();
}
