#pragma once

// The sign of the emergency stop over a finished frame: a red band across
// the top sixth of the view with "NOT-HALT" in white, drawn over everything
// so it cannot be missed or hidden by the scene. Leaves the GL state, the
// matrices and the viewport as it found them.
//
// Threads: the user-interface thread, with the context current.
void DrawStopBand();
