// COpenGLScene: drawing a frame and building the grid and marker lists.

#include <cmath>

#include <GL/gl.h>

#include "model/motioncore.h"
#include "model/posemath.h"
#include "scene/objectdrawing.h"
#include "sceneobjects/openglobject.h"
#include "scene/opengllight.h"
#include "scene/openglscene.h"
#include "scene/stopband.h"
#include "scene/workspacedrawing.h"

namespace {

// The float value of pi/180, as the markers' circles use it.
constexpr double kMarkerDegToRad = 0.01745329238474369;

void Vertex(const Vector3& v)
{
    glVertex3f(v.x, v.y, v.z);
}

void Color(const Vector3& c)
{
    glColor3f(c.x, c.y, c.z);
}

// A fresh list name unless name already is a list.
void EnsureList(unsigned& name)
{
    if (name == 0 || !glIsList(name))
        name = glGenLists(1);
}

// A line strip through (r sin a, r cos a, 0) for a = 0, step, ... up to 360.
void Circle(double r, double step)
{
    glBegin(GL_LINE_STRIP);
    for (double a = 0.0; a <= 360.0; a += step)
        glVertex3d(r * std::sin(a * kMarkerDegToRad), r * std::cos(a * kMarkerDegToRad), 0.0);
    glEnd();
}

void Line(double x0, double y0, double z0, double x1, double y1, double z1)
{
    glVertex3d(x0, y0, z0);
    glVertex3d(x1, y1, z1);
}

void PlaneTranslationMarker()
{
    Circle(0.1, 20.0);
    glBegin(GL_LINES);
    Line(-1, 0, 0, -0.1, 0, 0);
    Line(1, 0, 0, 0.1, 0, 0);
    Line(-1, 0, 0, -0.8, 0.02, 0);
    Line(-1, 0, 0, -0.8, -0.02, 0);
    Line(1, 0, 0, 0.8, 0.02, 0);
    Line(1, 0, 0, 0.8, -0.02, 0);
    Line(0, -1, 0, 0, -0.1, 0);
    Line(0, 1, 0, 0, 0.1, 0);
    Line(0, -1, 0, 0.02, -0.8, 0);
    Line(0, -1, 0, -0.02, -0.8, 0);
    Line(0, 1, 0, 0.02, 0.8, 0);
    Line(0, 1, 0, -0.02, 0.8, 0);
    glEnd();
    glPointSize(3.0f);
    glBegin(GL_POINTS);
    glVertex3d(0.0, 0.0, 0.0);
    glEnd();
}

void DepthTranslationMarker()
{
    const double corners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    glBegin(GL_LINES);
    for (const auto& c : corners) {
        const double sx = c[0];
        const double sy = c[1];
        Line(0.5 * sx, 0.5 * sy, 1, 0.1 * sx, 0.1 * sy, 0.2);
        Line(0.5 * sx, 0.5 * sy, 1, 0.45 * sx, 0.35 * sy, 0.8);
        Line(0.5 * sx, 0.5 * sy, 1, 0.35 * sx, 0.45 * sy, 0.8);
        Line(0.1 * sx, 0.1 * sy, 0.2, 0.13 * sx, 0.16 * sy, 0.3);
        Line(0.1 * sx, 0.1 * sy, 0.2, 0.16 * sx, 0.13 * sy, 0.3);
    }
    glEnd();
}

void RotationArrowMarker()
{
    // 47 and 43 degrees.
    const double alpha = 0.8203047420829535;
    const double beta = 0.7504915725439787;
    Circle(0.6, 10.0);
    glBegin(GL_LINES);
    Line(0.6 * std::sin(alpha), -0.6 * std::cos(alpha), 0, 1.1, -1, 0);
    Line(0.6 * std::sin(beta), -0.6 * std::cos(beta), 0, 1, -1.1, 0);
    glEnd();
}

void RotationMarker()
{
    Circle(0.6, 10.0);
    glBegin(GL_LINES);
    Line(0.6, 0, 0, 1, 0, 0);
    Line(-0.6, 0, 0, -1, 0, 0);
    Line(0, 0.6, 0, 0, 1, 0);
    Line(0, -0.6, 0, 0, -1, 0);
    Line(0, 0.2, 0, 0, -0.2, 0);
    Line(0.2, 0, 0, -0.2, 0, 0);
    glEnd();
}

void CallIfList(unsigned name)
{
    if (name != 0 && glIsList(name))
        glCallList(name);
}

// The lever's sector in the housing's x-y plane: from the origin along the
// arc from polar angle s to e in steps of 10 degrees, then e itself, back to
// the origin.
void LeverSector(const servoSnapshot& servo)
{
    glBegin(GL_LINE_LOOP);
    glVertex3f(0.0f, 0.0f, 0.0f);
    const double start = std::trunc(static_cast<double>(servo.fStartAngle));
    const double angle = std::trunc(static_cast<double>(servo.fAngle));
    if (std::isfinite(start) && std::isfinite(angle)) {
        const double e = 180.0 - start;
        double s = 180.0 - start - angle;
        // More than a full turn draws the same circle again; an angle far
        // outside 0 to 360 (a hand-edited file) must not stall the frame.
        if (e - s > 360.0)
            s += 10.0 * std::floor((e - s - 360.0) / 10.0);
        const float r = servo.fArmLength;
        auto arcPoint = [r](double theta) {
            const float rad = static_cast<float>(theta) * DegToRad;
            glVertex3f(r * CosF(rad), r * SinF(rad), 0.0f);
        };
        for (double theta = s; theta <= e; theta += 10.0)
            arcPoint(theta);
        arcPoint(e);
    }
    glVertex3f(0.0f, 0.0f, 0.0f);
    glEnd();
}

}  // namespace

void COpenGLScene::BuildGridLists()
{
    const Vector3* colors[3] = {&m_gridXzColor, &m_gridXyColor, &m_gridYzColor};
    for (int grid = 0; grid < 3; ++grid) {
        EnsureList(m_gridLists[grid]);
        glNewList(m_gridLists[grid], GL_COMPILE);
        glPushMatrix();
        Color(*colors[grid]);
        glLineWidth(1.0f);
        glBegin(GL_LINES);
        for (double t = -10.0; t <= 10.0; t += 1.0) {
            switch (grid) {
            case 0:  // XZ
                Line(-10, 0, t, 10, 0, t);
                Line(t, 0, -10, t, 0, 10);
                break;
            case 1:  // XY
                Line(-10, t, 0, 10, t, 0);
                Line(t, -10, 0, t, 10, 0);
                break;
            default:  // YZ
                Line(0, -10, t, 0, 10, t);
                Line(0, t, -10, 0, t, 10);
                break;
            }
        }
        glEnd();
        glPopMatrix();
        glEndList();
    }
}

void COpenGLScene::BuildMarkerLists()
{
    void (*const shapes[4])() = {PlaneTranslationMarker, DepthTranslationMarker, RotationArrowMarker,
                                 RotationMarker};
    for (int marker = 0; marker < 4; ++marker) {
        EnsureList(m_markerLists[marker]);
        glNewList(m_markerLists[marker], GL_COMPILE);
        glPushMatrix();
        // Markers stand in front of the eye whatever the camera does.
        glLoadIdentity();
        glTranslatef(0.0f, 0.0f, -3.0f);
        Color(m_markersColor);
        glLineWidth(1.0f);
        shapes[marker]();
        glPopMatrix();
        glEndList();
    }
}

void COpenGLScene::DrawScene()
{
    glClearColor(m_backgroundColor.x, m_backgroundColor.y, m_backgroundColor.z, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    // Lights fixed to the viewer, placed in eye coordinates.
    PlaceLights(false);

    glTranslatef(-m_viewPosition.x, -m_viewPosition.y, -m_viewPosition.z);
    glRotated(m_viewAngle.z, 0.0, 0.0, 1.0);
    glRotated(m_viewAngle.y, 1.0, 0.0, 0.0);
    glRotated(m_viewAngle.x, 0.0, 1.0, 0.0);
    glRotatef(m_sceneAngle.z, 0.0f, 0.0f, 1.0f);
    glRotatef(m_sceneAngle.y, 1.0f, 0.0f, 0.0f);
    glRotatef(m_sceneAngle.x, 0.0f, 1.0f, 0.0f);
    glTranslatef(-m_scenePosition.x, -m_scenePosition.y, -m_scenePosition.z);

    // Lights fixed in the scene, placed in scene coordinates.
    PlaceLights(true);

    glDisable(GL_LIGHTING);
    if (m_bLighting)
        SetMaterial();
    DrawMarkers();
    DrawGrids();
    if (m_bLighting)
        glEnable(GL_LIGHTING);

    const motionSnapshot snapshot = theMotionCore ? theMotionCore->Snapshot() : CaptureMotionSnapshot();
    if (m_showFlags & SHOW_SERVO_DEBUG)
        DrawServoDebug(snapshot);
    if (m_showFlags & SHOW_PLATTFORM_DEBUG)
        DrawPlattformDebug(snapshot);
    if (m_showFlags & SHOW_LINK_DEBUG)
        DrawLinkDebug(snapshot);

    // Without depth writes first, so a translucent object also shows the
    // objects behind it that come later in the list.
    glDepthMask(GL_FALSE);
    DrawObjects(snapshot);
    glDepthMask(GL_TRUE);
    DrawObjects(snapshot);

    // The reachable workspace last: it is translucent.
    if ((m_showFlags & SHOW_WORKSPACE) && theWorkspaceDrawing)
        theWorkspaceDrawing->Draw(m_bLighting, snapshot.bPlattform ? &snapshot.pose.position : nullptr);

    if (snapshot.bStopped)
        DrawStopBand();
}

void COpenGLScene::PlaceLights(bool bFixed)
{
    for (int n = 0; n < COpenGLLight::kLightCount; ++n) {
        const int number = COpenGLLight::kFirstLight + n;
        const COpenGLLight* light = FindLight(number);
        if (!light) {
            glDisable(static_cast<GLenum>(number));
            continue;
        }
        if (light->IsFixed() != bFixed)
            continue;
        light->Apply();
        if (light->IsActive() && light->GetDrawPoint()) {
            const auto position = light->GetPosition();
            glPushMatrix();
            glDisable(GL_LIGHTING);
            if (bFixed)
                glColor3f(1.0f, 1.0f, 1.0f);
            else
                glColor3f(1.0f, 0.0f, 0.0f);
            glPointSize(20.0f);
            glBegin(GL_POINTS);
            glVertex3f(position[0], position[1], position[2]);
            glEnd();
            if (m_bLighting)
                glEnable(GL_LIGHTING);
            glPopMatrix();
        }
    }
}

void COpenGLScene::SetMaterial()
{
    const GLfloat specular[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const GLfloat ambient[4] = {0.1f, 0.1f, 0.1f, 1.0f};
    const GLfloat diffuse[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    glColorMaterial(GL_FRONT, GL_AMBIENT_AND_DIFFUSE);
    glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
    glMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    glMaterialf(GL_FRONT, GL_SHININESS, 50.0f);
}

void COpenGLScene::DrawMarkers()
{
    if (m_bShowAllMarkers) {
        for (unsigned list : m_markerLists)
            CallIfList(list);
    }
    if (!(m_showFlags & SHOW_MARKERS))
        return;
    switch (m_mouseMode) {
    case MOUSE_TRANSLATE_PLANE: CallIfList(m_markerLists[0]); break;
    case MOUSE_TRANSLATE_DEPTH: CallIfList(m_markerLists[1]); break;
    case MOUSE_ROTATE:          CallIfList(m_markerLists[3]); break;
    default: return;
    }
    // The centre of rotation.
    glPushMatrix();
    glLoadIdentity();
    glTranslatef(-m_viewPosition.x, -m_viewPosition.y, -m_viewPosition.z);
    glColor3f(1.0f, 1.0f, 1.0f);
    glPointSize(10.0f);
    glEnable(GL_POINT_SMOOTH);
    glBegin(GL_POINTS);
    glVertex3f(0.0f, 0.0f, 0.0f);
    glEnd();
    glPopMatrix();
}

void COpenGLScene::DrawGrids()
{
    if (m_showFlags & SHOW_GRID_XZ)
        CallIfList(m_gridLists[0]);
    if (m_showFlags & SHOW_GRID_XY)
        CallIfList(m_gridLists[1]);
    if (m_showFlags & SHOW_GRID_YZ)
        CallIfList(m_gridLists[2]);
}

void COpenGLScene::DrawServoDebug(const motionSnapshot& snapshot)
{
    glDisable(GL_LIGHTING);
    for (const servoSnapshot& s : snapshot.servos) {
        const servoSnapshot* servo = &s;
        glPushMatrix();
        glTranslatef(servo->position.x, servo->position.y, servo->position.z);
        glRotatef(servo->orientation.x, 0.0f, 1.0f, 0.0f);
        glRotatef(servo->orientation.y, -1.0f, 0.0f, 0.0f);
        glRotatef(servo->orientation.z, 0.0f, 0.0f, 1.0f);

        glPointSize(2.0f);
        glLineWidth(1.0f);
        glColor3f(0.0f, 1.0f, 0.0f);
        LeverSector(*servo);

        glLineWidth(3.0f);
        glColor3f(0.0f, 1.0f, 0.0f);
        glBegin(GL_LINES);
        glVertex3f(0.0f, 0.0f, 0.0f);
        Vertex(servo->localLeverEnd);
        glEnd();

        glPointSize(4.0f);
        glColor3f(0.2f, 1.0f, 0.0f);
        glBegin(GL_POINTS);
        Vertex(servo->localLeverEnd);
        glEnd();
        glPopMatrix();
    }
    if (m_bLighting)
        glEnable(GL_LIGHTING);
}

void COpenGLScene::DrawPlattformDebug(const motionSnapshot& snapshot)
{
    glDisable(GL_LIGHTING);
    if (snapshot.bPlattform) {
        const std::array<Vector3, 6>& points = snapshot.linkPoints;
        glPushMatrix();
        glLineWidth(1.0f);
        glColor3f(0.6f, 0.6f, 0.0f);
        glBegin(GL_LINES);
        for (const Vector3& p : points) {
            glVertex3f(p.x - 1.0f, p.y, p.z);
            glVertex3f(p.x + 1.0f, p.y, p.z);
            glVertex3f(p.x, p.y - 1.0f, p.z);
            glVertex3f(p.x, p.y + 1.0f, p.z);
            glVertex3f(p.x, p.y, p.z - 1.0f);
            glVertex3f(p.x, p.y, p.z + 1.0f);
        }
        glEnd();
        glLineWidth(3.0f);
        glColor3f(0.0f, 1.0f, 0.0f);
        glBegin(GL_LINE_LOOP);
        for (const Vector3& p : points)
            Vertex(p);
        glEnd();
        glPopMatrix();
    }
    if (m_bLighting)
        glEnable(GL_LIGHTING);
}

void COpenGLScene::DrawLinkDebug(const motionSnapshot& snapshot)
{
    for (const servoSnapshot& s : snapshot.servos) {
        const servoSnapshot* servo = &s;
        glDisable(GL_LIGHTING);
        glPushMatrix();
        glLineWidth(3.0f);
        glPointSize(5.0f);
        if (servo->bReachable)
            glColor3f(0.0f, 1.0f, 0.0f);
        else
            glColor3f(1.0f, 0.0f, 0.0f);
        glBegin(GL_POINTS);
        Vertex(servo->linkPoint);
        Vertex(servo->position);
        Vertex(servo->leverEnd);
        glEnd();
        glBegin(GL_LINES);
        Vertex(servo->linkPoint);
        Vertex(servo->leverEnd);
        Vertex(servo->leverEnd);
        Vertex(servo->position);
        glEnd();
        glPopMatrix();
    }
    if (m_bLighting)
        glEnable(GL_LIGHTING);
}

void COpenGLScene::DrawObjects(const motionSnapshot& snapshot)
{
    for (const objectPlacement& placement : snapshot.objects) {
        glPushMatrix();
        DrawObject(*placement.pObject, placement.position, placement.orientation, m_bLighting);
        glPopMatrix();
    }
}
