#pragma once

#include <vector>

#include "model/workspace.h"

// The boundary of a workspace grid as a closed triangle surface a user reads
// at a glance: a surface net, with one vertex per grid cube the boundary
// passes through (the mean of the crossed edges' midpoints) and two
// triangles per crossed grid edge, so the surface is smooth where the volume
// is and follows it within half a step.
//
// Threads: a pure function; built on the worker thread, drawn on the
// user-interface thread.
struct workspaceSurface {
    // Three floats per vertex, three vertices per triangle; normals alike,
    // one per triangle repeated for its vertices, pointing out of the volume.
    std::vector<float> vertices;
    std::vector<float> normals;

    std::size_t TriangleCount() const { return vertices.size() / 9; }
};

workspaceSurface BuildWorkspaceSurface(const workspaceGrid& grid);
