#include "scene/objectdrawing.h"

#include <GL/gl.h>

#include "sceneobjects/openglobject.h"

namespace {

void RotateABC(const Vector3& angles)
{
    glRotatef(angles.x, 0.0f, 1.0f, 0.0f);
    glRotatef(angles.y, -1.0f, 0.0f, 0.0f);
    glRotatef(angles.z, 0.0f, 0.0f, 1.0f);
}

void CallListOrOrigin(unsigned list, bool bLighting)
{
    if (list != 0 && glIsList(list))
        glCallList(list);
    else
        DrawObjectOrigin(bLighting);
}

}  // namespace

void DrawObject(const COpenGLObject& object, bool bLighting)
{
    DrawObject(object, object.GetPosition(), object.GetOrientation(), bLighting);
}

void DrawObject(const COpenGLObject& object, const Vector3& position, const Vector3& orientation, bool bLighting)
{
    const bool bSmooth = glIsEnabled(GL_POLYGON_SMOOTH) == GL_TRUE;

    glTranslatef(position.x, position.y, position.z);
    RotateABC(orientation);
    if (object.GetShowOrigin())
        DrawObjectOrigin(bLighting);

    // The geometry frame: the geometry point m_positionOffset lies at the
    // object's origin.
    RotateABC(object.GetOrientationOffset());
    const Vector3 offset = object.GetPositionOffset();
    glTranslatef(-offset.x, -offset.y, -offset.z);

    if (!object.GetShowGeometry())
        return;
    const auto color = object.GetColor();
    const float alpha = color[3];
    // Written so that an alpha that is not a number counts as opaque.
    const bool bTranslucent = alpha >= 0.0f && alpha < 1.0f;
    if (!bTranslucent) {
        glColor3f(color[0], color[1], color[2]);
        CallListOrOrigin(object.GetList(), bLighting);
        return;
    }
    // Smoothed polygon edges would be blended a second time.
    glDisable(GL_POLYGON_SMOOTH);
    glColor4f(color[0], color[1], color[2], alpha);
    CallListOrOrigin(object.GetList(), bLighting);
    if (bSmooth)
        glEnable(GL_POLYGON_SMOOTH);
}

void DrawObjectOrigin(bool bLighting)
{
    glPushMatrix();
    glDisable(GL_LIGHTING);
    glLineWidth(1.0f);

    glBegin(GL_LINES);
    glColor3f(1.0f, 0.0f, 0.0f);
    glVertex3f(0.0f, 0.0f, 0.0f);
    glVertex3f(1.0f, 0.0f, 0.0f);
    glEnd();
    glBegin(GL_LINES);
    glColor3f(0.0f, 1.0f, 0.0f);
    glVertex3f(0.0f, 0.0f, 0.0f);
    glVertex3f(0.0f, 1.0f, 0.0f);
    glEnd();
    glBegin(GL_LINES);
    glColor3f(0.0f, 0.0f, 1.0f);
    glVertex3f(0.0f, 0.0f, 0.0f);
    glVertex3f(0.0f, 0.0f, 1.0f);
    glEnd();

    glPointSize(5.0f);
    glColor3f(1.0f, 1.0f, 1.0f);
    glBegin(GL_POINTS);
    glVertex3f(0.0f, 0.0f, 0.0f);
    glEnd();

    if (bLighting)
        glEnable(GL_LIGHTING);

    // Back faces as lines show which way the triangles face.
    glPolygonMode(GL_FRONT, GL_FILL);
    glPolygonMode(GL_BACK, GL_LINE);

    const float a = 0.01f;
    const float b = 0.49f;
    glLineWidth(1.0f);
    glColor3f(0.0f, 0.0f, 1.0f);

    glBegin(GL_TRIANGLES);
    glNormal3f(0.0f, 0.0f, -1.0f);
    glVertex3f(a, a, 0.0f);
    glVertex3f(a, b, 0.0f);
    glVertex3f(b, a, 0.0f);
    glNormal3f(0.0f, 0.0f, 1.0f);
    glVertex3f(a, a, 0.0f);
    glVertex3f(b, a, 0.0f);
    glVertex3f(a, b, 0.0f);
    glEnd();

    glBegin(GL_TRIANGLES);
    glNormal3f(-1.0f, 0.0f, 0.0f);
    glVertex3f(0.0f, a, a);
    glVertex3f(0.0f, a, b);
    glVertex3f(0.0f, b, a);
    glNormal3f(1.0f, 0.0f, 0.0f);
    glVertex3f(0.0f, a, a);
    glVertex3f(0.0f, b, a);
    glVertex3f(0.0f, a, b);
    glEnd();

    glBegin(GL_TRIANGLES);
    glNormal3f(0.0f, -1.0f, 0.0f);
    glVertex3f(a, 0.0f, a);
    glVertex3f(b, 0.0f, a);
    glVertex3f(a, 0.0f, b);
    glNormal3f(0.0f, 1.0f, 0.0f);
    glVertex3f(a, 0.0f, a);
    glVertex3f(a, 0.0f, b);
    glVertex3f(b, 0.0f, a);
    glEnd();

    glPopMatrix();
}
