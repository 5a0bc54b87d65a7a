#pragma once

#include <string>

#include <QSize>

class QWidget;

// A chart (or a window of charts) as a file: SVG through QSvgGenerator, PNG
// through QImage, always drawn at the same size, whatever the screen, so
// files of two runs compare. Works on Qt's offscreen platform: no display
// needed.
//
// Threads: user-interface thread.

enum class plotFormat { Svg, Png, Unknown };

// By the name's ending, ".svg" or ".png" in any case.
plotFormat PlotFormatOf(const std::string& path);

inline constexpr QSize kPlotSize(1600, 1000);

// Lays the widget out at the size (one on screen would change its size
// there too; the program's windows are drawn from fresh widgets) and writes it, replacing the file at once
// (a failed write leaves an older file whole). False with the reason in
// error (English, for the command line) when the name has another ending or
// the file cannot be written.
bool WritePlotFile(QWidget& widget, const std::string& path, std::string& error, QSize size = kPlotSize);
