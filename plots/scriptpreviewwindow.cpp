#include "plots/scriptpreviewwindow.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QLabel>
#include <QKeyEvent>
#include <QScreen>
#include <QToolTip>
#include <QVBoxLayout>
#include <QXYSeries>

#include "config/failurecause.h"
#include "config/messagebox.h"
#include "model/motioncore.h"
#include "model/motionlimits.h"
#include "plots/previewchart.h"
#include "recorder/scriptreader.h"

namespace {

QString FileNameOf(const std::string& path)
{
    const std::string::size_type slash = path.find_last_of('/');
    return QString::fromStdString(slash == std::string::npos ? path : path.substr(slash + 1));
}

QString Number(double value, int decimals)
{
    // QString::number writes a decimal point whatever the locale, as the
    // program does everywhere.
    return QString::number(value, 'f', decimals);
}

// What a curve's tool tip says: its name, the time and the value there
// with its unit.
// (A band's tip, its name and span, is the band's own.)
void ShowTips(QChartView* view)
{
    for (QAbstractSeries* series : view->chart()->series()) {
        if (auto* xy = qobject_cast<QXYSeries*>(series)) {
            QObject::connect(xy, &QXYSeries::hovered, view, [view, xy](const QPointF& point, bool bInside) {
                if (!bInside) {
                    QToolTip::hideText();
                    return;
                }
                const QString unit = xy->property(kUnitProperty).toString();
                const QString value = Number(point.y(), 2) + (unit.isEmpty() ? QString() : QLatin1Char(' ') + unit);
                QToolTip::showText(QCursor::pos(),
                                   QStringLiteral("%1\nZeit %2 s\nWert %3").arg(xy->name(), Number(point.x(), 2), value),
                                   view);
            });
        }
    }
}

QChartView* NewView(QChart* chart, QWidget* parent)
{
    auto* view = new QChartView(chart, parent);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumHeight(180);
    ShowTips(view);
    return view;
}

}  // namespace

CScriptPreviewWindow::CScriptPreviewWindow(const scriptPreview& preview, const std::string& scriptPath,
                                           const std::vector<std::string>& notes, QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setWindowTitle(QStringLiteral("Aufnahme ansehen – %1").arg(FileNameOf(scriptPath)));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    m_pSummary = new QLabel(QString::fromStdString(PreviewSummary(preview)), this);
    QFont bold = m_pSummary->font();
    bold.setBold(true);
    m_pSummary->setFont(bold);
    m_pSummary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_pSummary);
    if (!notes.empty()) {
        QStringList lines;
        for (const std::string& note : notes)
            lines.append(QString::fromStdString(note));
        auto* noteLabel = new QLabel(lines.join(QLatin1Char('\n')), this);
        noteLabel->setObjectName(QStringLiteral("notes"));
        noteLabel->setStyleSheet(QStringLiteral("color: #a04000;"));
        noteLabel->setWordWrap(true);
        layout->addWidget(noteLabel);
    }
    m_pPoseView = NewView(CreatePoseChart(preview), this);
    m_pServoView = NewView(CreateServoChart(preview), this);
    layout->addWidget(m_pPoseView, 1);
    layout->addWidget(m_pServoView, 1);

    // Room for both charts on a 1366x768 screen, frame and panel included.
    QSize size(1280, 680);
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() - QSize(40, 60));
    resize(size);
}

void CScriptPreviewWindow::keyPressEvent(QKeyEvent* e)
{
    // Esc closes it, as it closes the program's dialogs.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(e);
}

previewRead ReadScriptForPreview(const std::string& scriptPath, std::deque<scriptPartForHexapod>& parts,
                                 std::vector<std::string>& notes, std::string& failure)
{
    scriptReadReport report;
    if (!ReadScriptFile(scriptPath, parts, report)) {
        failure = "Die Aufnahme \"" + scriptPath + "\" kann nicht gelesen werden.";
        const std::string cause = FileFailureCause(report.nError, scriptPath);
        if (!cause.empty())
            failure += "\n" + cause;
        return previewRead::Failed;
    }
    if (parts.empty()) {
        failure = "Die Aufnahme \"" + scriptPath + "\" enthält keine Teile: es gibt nichts anzusehen.";
        return previewRead::Empty;
    }
    if (report.nNotFinite > 0) {
        std::string text = std::to_string(report.nNotFinite)
                           + (report.nNotFinite == 1 ? " Wert ist" : " Werte sind")
                           + " keine endliche Zahl und gilt als 0 (wie bei der Wiedergabe):";
        for (const scriptNotFinite& n : report.notFinite)
            text += " Teil " + std::to_string(n.nPart) + " \"" + n.strKey + "\" = \"" + n.strText + "\";";
        if (report.nNotFinite > static_cast<long>(report.notFinite.size()))
            text += " …";
        else
            text.pop_back();
        notes.push_back(text);
    }
    if (report.Unreadable()) {
        notes.push_back("Die Datei ist größtenteils keine Aufnahme: " + std::to_string(report.nStray) + " von "
                        + std::to_string(report.nLines)
                        + " Zeilen gehören zu keinem Abschnitt oder haben kein \"=\"."
                        + (report.bBinary ? " Sie enthält Binärdaten." : ""));
    }
    return previewRead::Read;
}

void ShowScriptPreview(QWidget* parent, const std::string& scriptPath, const motionLimits& limits)
{
    // A million parts take a moment to read and compute.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::deque<scriptPartForHexapod> parts;
    std::vector<std::string> notes;
    std::string failure;
    const previewRead read = ReadScriptForPreview(scriptPath, parts, notes, failure);
    if (read != previewRead::Read) {
        QApplication::restoreOverrideCursor();
        ShowMessage(failure, read == previewRead::Empty ? MessageIcon::Information : MessageIcon::Error,
                    MessageButtons::Ok);
        return;
    }
    // The pose and servos as they are now, copied under the core's lock, so
    // a playback or a dialog may go on moving meanwhile.
    const previewModel model = theMotionCore ? theMotionCore->Read([&] { return CapturePreviewModel(limits); })
                                             : CapturePreviewModel(limits);
    const scriptPreview preview = ComputeScriptPreview(parts, model);
    auto* window = new CScriptPreviewWindow(preview, scriptPath, notes, parent);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    QApplication::restoreOverrideCursor();
}
