/*
 * Turns the set cells of a workspace grid into a closed triangle mesh with smooth normals, for a
 * surface-net style outline. The grid points are treated as corners of a cube lattice cropped to
 * the set cells. Wherever a set point has an unset neighbour, the four cubes around that edge each
 * supply one vertex and together form a quad. Cube vertices are made on demand and shared between
 * quads, which add their face normals to them; only after the last quad are positions and
 * normalised sums written out, in the order the indices refer to.
 */
#include "model/workspacesurface.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Double precision is kept through all sums and cross products; coordinates are rounded to float
// only when they are pushed to the output.
struct point {
    double x;
    double y;
    double z;
};

point Sub(const point& a, const point& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

point Cross(const point& a, const point& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

point Add(const point& a, const point& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

double Dot(const point& a, const point& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

void Push(std::vector<float>& out, const point& p)
{
    out.push_back(static_cast<float>(p.x));
    out.push_back(static_cast<float>(p.y));
    out.push_back(static_cast<float>(p.z));
}

// The cropped cube lattice around the set cells.
class CSurfaceNet {
public:
    explicit CSurfaceNet(const workspaceGrid& grid)
        : m_grid(grid)
    {
        m_lo = {grid.nx, grid.ny, grid.nz};
        m_hi = {-1, -1, -1};
        if (!grid.cells.Empty())
            grid.cells.Extent(m_lo, m_hi);
        // Cubes from one below the lowest set cell to the highest one.
        for (int a = 0; a < 3; ++a) {
            // A set cell is a corner of the cube below it as well, so set cells 3 to 5 along an
            // axis need cubes 2 to 5: m_lo becomes 2 and m_size 4. From here on m_lo is the lowest
            // cube, while m_hi is still the highest set cell.
            m_lo[a] -= 1;
            m_size[a] = std::max(0, m_hi[a] - m_lo[a] + 1);
        }
        m_vertex.assign(static_cast<std::size_t>(m_size[0]) * m_size[1] * m_size[2], -1);
    }

    workspaceSurface Build()
    {
        workspaceSurface surface;
        if (m_grid.connected == 0)
            return surface;
        // Every edge between a set and an unset grid point gets a quad of the
        // four cubes around it.
        for (int k = m_lo[2]; k <= m_hi[2] + 1; ++k)
            for (int j = m_lo[1]; j <= m_hi[1] + 1; ++j)
                for (int i = m_lo[0]; i <= m_hi[0] + 1; ++i) {
                    // At is false outside the grid's box, so indices of -1 or nx are allowed here
                    // and cells on the box's border still get a closing face.
                    const bool here = m_grid.At(i, j, k);
                    for (int axis = 0; axis < 3; ++axis) {
                        const int di = axis == 0;
                        const int dj = axis == 1;
                        const int dk = axis == 2;
                        const bool there = m_grid.At(i + di, j + dj, k + dk);
                        if (here == there)
                            continue;
                        // The cubes are listed as a ring around the edge, neighbours sharing a
                        // face, so that q[0] and q[2] are opposite corners. For the x edge from
                        // (4, 7, 2) they are (4, 6, 1), (4, 7, 1), (4, 7, 2) and (4, 6, 2).
                        std::array<std::array<int, 3>, 4> cubes;
                        if (axis == 0)
                            cubes = {{{i, j - 1, k - 1}, {i, j, k - 1}, {i, j, k}, {i, j - 1, k}}};
                        else if (axis == 1)
                            cubes = {{{i - 1, j, k - 1}, {i - 1, j, k}, {i, j, k}, {i, j, k - 1}}};
                        else
                            cubes = {{{i - 1, j - 1, k}, {i, j - 1, k}, {i, j, k}, {i - 1, j, k}}};
                        int q[4];
                        for (int c = 0; c < 4; ++c)
                            q[c] = CubeVertex(cubes[c][0], cubes[c][1], cubes[c][2]);
                        // Outward: from the set point toward the unset one.
                        const point outward{here ? double(di) : -double(di), here ? double(dj) : -double(dj),
                                            here ? double(dk) : -double(dk)};
                        AddQuad(surface, q, outward);
                    }
                }
        // Each vertex's normal: the faces around it, weighted by their area.
        for (std::size_t v = 0; v < m_points.size(); ++v) {
            const point& n = m_normals[v];
            const double length = std::sqrt(Dot(n, n));
            Push(surface.vertices, m_points[v]);
            Push(surface.normals, length > 0.0 ? point{n.x / length, n.y / length, n.z / length} : point{0, 0, 1});
        }
        return surface;
    }

private:
    point GridPoint(int i, int j, int k) const
    {
        const double s = m_grid.step;
        return {m_grid.origin.x + (i - m_grid.i0) * s, m_grid.origin.y + (j - m_grid.j0) * s,
                m_grid.origin.z + (k - m_grid.k0) * s};
    }

    // The vertex of the cube whose lowest corner is (i, j, k): the mean of
    // the midpoints of its crossed edges, made once per cube.
    int CubeVertex(int i, int j, int k)
    {
        // x runs fastest, then y, then z. Only cubes touching a crossed edge are asked for, and
        // these lie between m_lo and m_hi on each axis, which keeps the index in range.
        const std::size_t index =
            (static_cast<std::size_t>(k - m_lo[2]) * m_size[1] + (j - m_lo[1])) * m_size[0] + (i - m_lo[0]);
        if (m_vertex[index] >= 0)
            return m_vertex[index];
        static const int kEdges[12][2][3] = {
            {{0, 0, 0}, {1, 0, 0}}, {{0, 1, 0}, {1, 1, 0}}, {{0, 0, 1}, {1, 0, 1}}, {{0, 1, 1}, {1, 1, 1}},
            {{0, 0, 0}, {0, 1, 0}}, {{1, 0, 0}, {1, 1, 0}}, {{0, 0, 1}, {0, 1, 1}}, {{1, 0, 1}, {1, 1, 1}},
            {{0, 0, 0}, {0, 0, 1}}, {{1, 0, 0}, {1, 0, 1}}, {{0, 1, 0}, {0, 1, 1}}, {{1, 1, 0}, {1, 1, 1}},
        };
        // With only the corner (0, 0, 0) set, three edges are crossed, and the mean of their
        // midpoints lies a sixth of a step from that corner along each axis.
        point sum{0, 0, 0};
        int crossed = 0;
        for (const auto& e : kEdges) {
            const bool a = m_grid.At(i + e[0][0], j + e[0][1], k + e[0][2]);
            const bool b = m_grid.At(i + e[1][0], j + e[1][1], k + e[1][2]);
            if (a == b)
                continue;
            const point pa = GridPoint(i + e[0][0], j + e[0][1], k + e[0][2]);
            const point pb = GridPoint(i + e[1][0], j + e[1][1], k + e[1][2]);
            sum = {sum.x + (pa.x + pb.x) * 0.5, sum.y + (pa.y + pb.y) * 0.5, sum.z + (pa.z + pb.z) * 0.5};
            ++crossed;
        }
        const point p = crossed > 0 ? point{sum.x / crossed, sum.y / crossed, sum.z / crossed}
                                    : GridPoint(i, j, k);
        m_vertex[index] = static_cast<int>(m_points.size());
        m_points.push_back(p);
        m_normals.push_back({0, 0, 0});
        return m_vertex[index];
    }

    // Two triangles, turned so they face outward; their normals are added to
    // their vertices'.
    void AddQuad(workspaceSurface& surface, int q[4], const point& outward)
    {
        auto at = [this](int v) { return m_points[static_cast<std::size_t>(v)]; };
        const point n = Cross(Sub(at(q[1]), at(q[0])), Sub(at(q[2]), at(q[0])));
        // Exchanging q[1] and q[3] reverses the ring but keeps the diagonal from q[0] to q[2],
        // along which the quad is split.
        if (Dot(n, outward) < 0.0)
            std::swap(q[1], q[3]);
        const int tris[2][3] = {{q[0], q[1], q[2]}, {q[0], q[2], q[3]}};
        for (const auto& t : tris) {
            // Left unnormalised on purpose: its length is twice the triangle's area, which gives
            // the vertex normals their weighting.
            const point face = Cross(Sub(at(t[1]), at(t[0])), Sub(at(t[2]), at(t[0])));
            for (const int v : t) {
                surface.indices.push_back(static_cast<unsigned>(v));
                m_normals[static_cast<std::size_t>(v)] = Add(m_normals[static_cast<std::size_t>(v)], face);
            }
        }
    }

    const workspaceGrid& m_grid;
    std::array<int, 3> m_lo{};
    std::array<int, 3> m_hi{};
    std::array<int, 3> m_size{};
    // Index into m_points for each cube, or -1 while it has no vertex.
    std::vector<int> m_vertex;
    std::vector<point> m_points;
    std::vector<point> m_normals;  // sums of face normals
};

}  // namespace

workspaceSurface BuildWorkspaceSurface(const workspaceGrid& grid)
{
    return CSurfaceNet(grid).Build();
}
