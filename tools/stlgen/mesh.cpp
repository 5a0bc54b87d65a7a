#include "tools/stlgen/mesh.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <numbers>

namespace {

using Vec = CMesh::Vec;
using Point2 = CMesh::Point2;

Vec Sub(const Vec& a, const Vec& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec Cross(const Vec& a, const Vec& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Dot(const Vec& a, const Vec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// (u, v) across the axis and w along it, as a point in space. The pairs are
// cyclic (x -> y -> z), so every extrusion is right-handed.
Vec FromAxis(CMesh::Axis axis, double u, double v, double w)
{
    switch (axis) {
    case CMesh::Axis::X: return {w, u, v};
    case CMesh::Axis::Y: return {v, w, u};
    case CMesh::Axis::Z: break;
    }
    return {u, v, w};
}

void PutU32(std::vector<char>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFFu));
}

void PutFloat(std::vector<char>& out, double value)
{
    const float f = static_cast<float>(value);
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    PutU32(out, bits);
}

double Radians(double deg) { return deg * std::numbers::pi / 180.0; }

}  // namespace

void CMesh::SetPlacement(double a, const Vec& t)
{
    m_sinA = std::sin(Radians(a));
    m_cosA = std::cos(Radians(a));
    m_offset = t;
}

void CMesh::ClearPlacement()
{
    m_sinA = 0.0;
    m_cosA = 1.0;
    m_offset = {};
}

CMesh::Vec CMesh::Place(const Vec& p) const
{
    // Ry(A): the same turn the program gives an object with orientation (A, 0, 0).
    return {p.x * m_cosA + p.z * m_sinA + m_offset.x,
            p.y + m_offset.y,
            -p.x * m_sinA + p.z * m_cosA + m_offset.z};
}

void CMesh::AddOutward(const Vec& a, const Vec& b, const Vec& c, const Vec& inside)
{
    const Vec pa = Place(a), pb = Place(b), pc = Place(c);
    const Vec n = Cross(Sub(pb, pa), Sub(pc, pa));
    if (Dot(n, n) < 1e-18)
        return;  // degenerate: nothing to see, and no normal to give
    const Vec centre = Place(inside);
    const Vec mid{(pa.x + pb.x + pc.x) / 3.0, (pa.y + pb.y + pc.y) / 3.0, (pa.z + pb.z + pc.z) / 3.0};
    if (Dot(n, Sub(mid, centre)) < 0.0)
        m_triangles.push_back({pa, pc, pb});
    else
        m_triangles.push_back({pa, pb, pc});
}

void CMesh::AddBox(const Vec& lo, const Vec& hi)
{
    AddPrism({{lo.x, lo.y}, {hi.x, lo.y}, {hi.x, hi.y}, {lo.x, hi.y}}, Axis::Z, lo.z, hi.z);
}

void CMesh::AddPrism(const std::vector<Point2>& outline, Axis axis, double w0, double w1)
{
    const std::size_t n = outline.size();
    if (n < 3)
        return;
    Point2 c;
    for (const Point2& p : outline) {
        c.u += p.u;
        c.v += p.v;
    }
    c.u /= static_cast<double>(n);
    c.v /= static_cast<double>(n);
    const Vec inside = FromAxis(axis, c.u, c.v, 0.5 * (w0 + w1));
    const Vec cap0 = FromAxis(axis, c.u, c.v, w0);
    const Vec cap1 = FromAxis(axis, c.u, c.v, w1);
    for (std::size_t i = 0; i < n; ++i) {
        const Point2& p = outline[i];
        const Point2& q = outline[(i + 1) % n];
        const Vec p0 = FromAxis(axis, p.u, p.v, w0), q0 = FromAxis(axis, q.u, q.v, w0);
        const Vec p1 = FromAxis(axis, p.u, p.v, w1), q1 = FromAxis(axis, q.u, q.v, w1);
        AddOutward(p0, q0, q1, inside);
        AddOutward(p0, q1, p1, inside);
        AddOutward(cap0, p0, q0, inside);
        AddOutward(cap1, p1, q1, inside);
    }
}

void CMesh::AddCylinder(const Vec& centre, Axis axis, double radius, double w0, double w1, int segments)
{
    // Centre coordinates across the axis, in the same (u, v) order as FromAxis.
    double u = centre.x, v = centre.y, w = centre.z;
    if (axis == Axis::X) {
        u = centre.y;
        v = centre.z;
        w = centre.x;
    } else if (axis == Axis::Y) {
        u = centre.z;
        v = centre.x;
        w = centre.y;
    }
    AddPrism(Circle(u, v, radius, segments), axis, w + w0, w + w1);
}

void CMesh::AddSphere(const Vec& centre, double radius, int rings, int segments)
{
    rings = std::max(rings, 2);
    segments = std::max(segments, 3);
    auto at = [&](int ring, int seg) {
        const double theta = std::numbers::pi * ring / rings;  // from the top pole
        const double phi = 2.0 * std::numbers::pi * seg / segments;
        return Vec{centre.x + radius * std::sin(theta) * std::cos(phi),
                   centre.y + radius * std::cos(theta),
                   centre.z + radius * std::sin(theta) * std::sin(phi)};
    };
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            const Vec a = at(r, s), b = at(r, s + 1), c = at(r + 1, s), d = at(r + 1, s + 1);
            if (r > 0)
                AddOutward(a, b, d, centre);
            if (r < rings - 1)
                AddOutward(a, d, c, centre);
        }
    }
}

std::vector<Point2> CMesh::Circle(double u, double v, double radius, int segments)
{
    std::vector<Point2> out;
    segments = std::max(segments, 3);
    for (int i = 0; i < segments; ++i) {
        const double a = 2.0 * std::numbers::pi * i / segments;
        out.push_back({u + radius * std::cos(a), v + radius * std::sin(a)});
    }
    return out;
}

std::vector<Point2> CMesh::RoundedRect(double u0, double v0, double u1, double v1, double radius, int segmentsPerCorner)
{
    radius = std::min({radius, 0.5 * std::fabs(u1 - u0), 0.5 * std::fabs(v1 - v0)});
    const double lu = std::min(u0, u1) + radius, hu = std::max(u0, u1) - radius;
    const double lv = std::min(v0, v1) + radius, hv = std::max(v0, v1) - radius;
    return RoundedHull({{lu, lv}, {hu, lv}, {hu, hv}, {lu, hv}}, radius, 4 * std::max(segmentsPerCorner, 1));
}

std::vector<Point2> CMesh::RoundedHull(const std::vector<Point2>& centres, double radius, int segmentsPerCircle)
{
    std::vector<Point2> pts;
    for (const Point2& c : centres) {
        const std::vector<Point2> ring = Circle(c.u, c.v, radius, segmentsPerCircle);
        pts.insert(pts.end(), ring.begin(), ring.end());
    }
    // Andrew's monotone chain; points on a straight edge are dropped.
    std::sort(pts.begin(), pts.end(), [](const Point2& a, const Point2& b) {
        return a.u < b.u || (a.u == b.u && a.v < b.v);
    });
    auto cross = [](const Point2& o, const Point2& a, const Point2& b) {
        return (a.u - o.u) * (b.v - o.v) - (a.v - o.v) * (b.u - o.u);
    };
    std::vector<Point2> hull(2 * pts.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], pts[i]) <= 1e-12)
            --k;
        hull[k++] = pts[i];
    }
    for (std::size_t i = pts.size() - 1, t = k + 1; i-- > 0;) {
        while (k >= t && cross(hull[k - 2], hull[k - 1], pts[i]) <= 1e-12)
            --k;
        hull[k++] = pts[i];
    }
    hull.resize(k > 0 ? k - 1 : 0);
    return hull;
}

bool CMesh::WriteStl(const std::string& path, const std::string& header, double scale) const
{
    std::vector<char> out;
    out.reserve(84 + 50 * m_triangles.size());
    std::string head = header.substr(0, 80);
    head.resize(80, '\0');
    out.insert(out.end(), head.begin(), head.end());
    PutU32(out, static_cast<std::uint32_t>(m_triangles.size()));
    for (const Triangle& t : m_triangles) {
        Vec n = Cross(Sub(t.b, t.a), Sub(t.c, t.a));
        const double len = std::sqrt(Dot(n, n));
        n = {n.x / len, n.y / len, n.z / len};
        for (const Vec& v : {n, Vec{t.a.x * scale, t.a.y * scale, t.a.z * scale},
                             Vec{t.b.x * scale, t.b.y * scale, t.b.z * scale},
                             Vec{t.c.x * scale, t.c.y * scale, t.c.z * scale}}) {
            PutFloat(out, v.x);
            PutFloat(out, v.y);
            PutFloat(out, v.z);
        }
        out.push_back(0);
        out.push_back(0);
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file)
        return false;
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    file.close();
    return static_cast<bool>(file);
}
