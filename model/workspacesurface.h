#pragma once

#include <vector>

#include "model/workspace.h"

// The boundary of a workspace grid as a closed triangle surface a user reads
// at a glance: a surface net, with one vertex per grid cube the boundary
// passes through (the mean of the crossed edges' midpoints) and two
// triangles per crossed grid edge, so the surface is smooth where the volume
// is and follows it within half a step. The triangles share their vertices,
// so a frame transforms and lights each once.
//
// Threads: a pure function; built on the worker thread, drawn on the
// user-interface thread.
struct workspaceSurface {
    // Three floats per vertex; normals alike, one per vertex (the faces
    // around it), pointing out of the volume.
    std::vector<float> vertices;
    std::vector<float> normals;
    // Three vertex numbers per triangle, counter-clockwise seen from outside.
    std::vector<unsigned> indices;

    std::size_t TriangleCount() const { return indices.size() / 3; }
};

workspaceSurface BuildWorkspaceSurface(const workspaceGrid& grid);
