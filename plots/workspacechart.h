#pragma once

#include "values/vector3.h"
#include "model/workspace.h"

class QWidget;

// The room per axis from a pose (ComputeRanges), as bars: for each axis one
// bar from how far it can go the negative way to how far the positive way,
// the positions x, y, z in cm and the turns A, B, C in degrees in two charts
// side by side, each bar labelled with its values. Only for a reachable pose
// (ranges.failedServo == 0).
//
// Threads: user-interface thread.
QWidget* CreateWorkspaceChart(const workspaceRanges& ranges, const Pose& from, QWidget* parent = nullptr);
