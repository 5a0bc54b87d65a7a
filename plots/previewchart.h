#pragma once

#include <cstddef>

#include <QString>

#include "recorder/scriptpreview.h"

class QChart;

// The two charts of a script's preview, over the time in seconds: the
// platform's pose (x, y, z in cm on the left axis, A, B, C in degrees on the
// right) and the six servo values. One colour per series.
//
// Behind the curves, shaded bands: red where nothing is sent, one series per
// cause, named in the legend ("Servo 3 nicht erreichbar", "ungültige Pose",
// "Achse X außerhalb der Grenzen"); orange where the speed limits would make
// the link ramp ("gebremst: Servo 1, 4"). The bands come from the preview's
// stretches, not from the thinned curves, so none can be thinned away; a
// band narrower than three pixels is drawn that wide. Each band is a
// rectangle item in the chart's scene, its tool tip its name and span.
//
// Only Qt Charts' own axes, ticks and legend. The caller owns the chart (a
// QChartView takes it over).
//
// Threads: user-interface thread.

// Points per curve: about two per pixel of a chart as wide as the screen.
inline constexpr std::size_t kPreviewChartPoints = 2400;

// Each curve carries its unit ("cm", "Grad" or none) in this property.
inline constexpr const char* kUnitProperty = "unit";

QChart* CreatePoseChart(const scriptPreview& preview, std::size_t maxPoints = kPreviewChartPoints);
QChart* CreateServoChart(const scriptPreview& preview, std::size_t maxPoints = kPreviewChartPoints);

// The name a band series carries for a stretch, as the legend shows it.
QString BandName(const previewStretch& stretch);
