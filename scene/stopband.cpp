#include "scene/stopband.h"

#include <algorithm>
#include <cmath>

#include <GL/gl.h>

namespace {

// The letters as strokes in a cell 2 units wide and 4 high, origin at the
// bottom left: x0, y0, x1, y1 per stroke.
struct stroke {
    float x0, y0, x1, y1;
};

struct glyph {
    const stroke* strokes;
    int nCount;
};

constexpr stroke kN[] = {{0, 0, 0, 4}, {0, 4, 2, 0}, {2, 0, 2, 4}};
constexpr stroke kO[] = {{0, 0, 2, 0}, {2, 0, 2, 4}, {2, 4, 0, 4}, {0, 4, 0, 0}};
constexpr stroke kT[] = {{0, 4, 2, 4}, {1, 4, 1, 0}};
constexpr stroke kDash[] = {{0.3f, 2, 1.7f, 2}};
constexpr stroke kH[] = {{0, 0, 0, 4}, {2, 0, 2, 4}, {0, 2, 2, 2}};
constexpr stroke kA[] = {{0, 0, 1, 4}, {1, 4, 2, 0}, {0.5f, 2, 1.5f, 2}};
constexpr stroke kL[] = {{0, 4, 0, 0}, {0, 0, 2, 0}};

template <int N>
constexpr glyph Glyph(const stroke (&strokes)[N])
{
    return {strokes, N};
}

const glyph kText[] = {Glyph(kN), Glyph(kO), Glyph(kT), Glyph(kDash), Glyph(kH), Glyph(kA), Glyph(kL), Glyph(kT)};
constexpr int kLetterCount = sizeof kText / sizeof kText[0];
constexpr float kAdvance = 3.0f;  // cell and gap, in stroke units
constexpr float kTextUnits = kLetterCount * kAdvance - 1.0f;

void Band(float width, float bottom, float top)
{
    glColor3f(1.0f, 0.0f, 0.0f);
    glBegin(GL_QUADS);
    glVertex2f(0.0f, bottom);
    glVertex2f(width, bottom);
    glVertex2f(width, top);
    glVertex2f(0.0f, top);
    glEnd();
}

// One stroke as a quad with square ends, so the strokes of a letter meet
// without notches at its corners.
void Stroke(float x0, float y0, float x1, float y1, float halfWidth)
{
    const float length = std::hypot(x1 - x0, y1 - y0);
    const float ux = (x1 - x0) / length * halfWidth;
    const float uy = (y1 - y0) / length * halfWidth;
    const float ax = x0 - ux, ay = y0 - uy, bx = x1 + ux, by = y1 + uy;
    glVertex2f(ax - uy, ay + ux);
    glVertex2f(ax + uy, ay - ux);
    glVertex2f(bx + uy, by - ux);
    glVertex2f(bx - uy, by + ux);
}

// The text centred in the band, as tall as 60 % of it and never wider than
// 90 % of the view.
void Lettering(float width, float bottom, float top)
{
    const float height = top - bottom;
    const float unit = std::min(height * 0.6f / 4.0f, width * 0.9f / kTextUnits);
    const float left = (width - kTextUnits * unit) / 2.0f;
    const float base = bottom + (height - 4.0f * unit) / 2.0f;
    const float halfWidth = std::max(1.0f, unit * 0.3f);
    glColor3f(1.0f, 1.0f, 1.0f);
    glBegin(GL_QUADS);
    for (int i = 0; i < kLetterCount; ++i) {
        const float x = left + static_cast<float>(i) * kAdvance * unit;
        for (int n = 0; n < kText[i].nCount; ++n) {
            const stroke& s = kText[i].strokes[n];
            Stroke(x + s.x0 * unit, base + s.y0 * unit, x + s.x1 * unit, base + s.y1 * unit, halfWidth);
        }
    }
    glEnd();
}

}  // namespace

void DrawStopBand()
{
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const auto width = static_cast<float>(viewport[2]);
    const auto height = static_cast<float>(viewport[3]);
    if (width <= 0.0f || height <= 0.0f)
        return;

    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDisable(GL_POLYGON_SMOOTH);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_FOG);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, width, 0.0, height, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();

    const float bottom = height * 5.0f / 6.0f;
    Band(width, bottom, height);
    Lettering(width, bottom, height);

    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
}
