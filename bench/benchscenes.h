#pragma once

#include <string>

class QWindow;

// The scenes the frame benchmarks draw, each set up in a working folder of
// its own (configuration "Kelmarind.ini" and the folder "Geometrie"):
//  demo: the demo hexapod of examples/ as the program starts with it;
//  mesh: one lit object of about 200,000 facets (a sphere of radius 10 in
//        front of the eye at 30 units), drawn twice per frame as all objects.
// Both programs (the system and the bare one) draw the same files.

// Fills folder with the scene's files; false when something cannot be written.
bool PrepareScene(const std::string& scene, const std::string& folder);

// A fresh folder under /tmp (removed by RemoveFolder).
std::string MakeTempFolder();
void RemoveFolder(const std::string& folder);

// Shows the window at 800 x 600 and waits (at most 5 s) until it is exposed.
bool ShowFrameWindow(QWindow& window);

// The frame size of every benchmark.
constexpr int kFrameWidth = 800;
constexpr int kFrameHeight = 600;
