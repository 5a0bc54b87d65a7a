#pragma once

#include <deque>
#include <string>
#include <vector>

#include <QWidget>

#include "recorder/scriptpart.h"
#include "recorder/scriptpreview.h"

class QChartView;
class QLabel;
struct motionLimits;

// "Aufnahme ansehen": a script's preview as a window of its own, the summary
// line on top (with any warning about the file below it), the pose and the
// servo values stacked beneath, each point's time and value as a tool tip.
// It fits a 1366x768 screen; Esc closes it. Opening it moves nothing: the
// preview is computed on copies (see recorder/scriptpreview.h).
//
// Threads: user-interface thread.
class CScriptPreviewWindow : public QWidget {
public:
    // notes: German lines about the file, shown under the summary.
    CScriptPreviewWindow(const scriptPreview& preview, const std::string& scriptPath,
                         const std::vector<std::string>& notes, QWidget* parent = nullptr);

    QLabel* SummaryLabel() const { return m_pSummary; }
    QChartView* PoseView() const { return m_pPoseView; }
    QChartView* ServoView() const { return m_pServoView; }

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    QLabel* m_pSummary = nullptr;
    QChartView* m_pPoseView = nullptr;
    QChartView* m_pServoView = nullptr;
};

// Reads a script for a preview, on its own (no configuration store is
// touched, theIniFile neither). Failed or Empty with the German message for
// the user in failure; notes receives a line for values read as 0 and one
// for a file that is mostly not a script.
enum class previewRead { Read, Failed, Empty };
previewRead ReadScriptForPreview(const std::string& scriptPath, std::deque<scriptPartForHexapod>& parts,
                                 std::vector<std::string>& notes, std::string& failure);

// Reads the script, computes its preview from the pose and servos now (under
// the motion core's lock when there is a core) and shows the window without
// waiting for it; it deletes itself when closed. A file that cannot be read,
// or holds no parts, gets a message instead.
void ShowScriptPreview(QWidget* parent, const std::string& scriptPath, const motionLimits& limits);
