#include "app/workspacepanel.h"

#include <QGridLayout>
#include <QLabel>

namespace {

const char* const kAxes[6] = {"x", "y", "z", "A", "B", "C"};

// What ends the room: the servos' reach or the bounds of section "limits";
// nothing for an angle that turns half round freely.
QString EndText(rangeEnd end)
{
    switch (end) {
    case rangeEnd::Reach:
        return QString::fromUtf8("Reichweite");
    case rangeEnd::Bound:
        return QString::fromUtf8("Grenze");
    case rangeEnd::None:
        break;
    }
    return QString();
}

}  // namespace

CWorkspacePanel::CWorkspacePanel(QWidget* parent)
    : QDockWidget(QString::fromUtf8("Bewegungsreserve"), parent)
{
    setObjectName(QStringLiteral("workspacePanel"));
    // It comes and goes with the view option "Arbeitsraum", not on its own.
    setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);

    auto* body = new QWidget(this);
    auto* grid = new QGridLayout(body);
    // Per way: the room, then what ends it.
    grid->addWidget(new QLabel(QString::fromUtf8("−"), body), 0, 1, Qt::AlignRight);
    grid->addWidget(new QLabel(QString::fromUtf8("+"), body), 0, 3, Qt::AlignRight);
    for (int a = 0; a < 6; ++a) {
        grid->addWidget(new QLabel(QString::fromLatin1(kAxes[a]), body), a + 1, 0);
        for (int way = 0; way < 2; ++way) {
            auto* value = new QLabel(QStringLiteral("–"), body);
            value->setObjectName(QStringLiteral("range_%1_%2").arg(QLatin1String(kAxes[a])).arg(way));
            value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            value->setMinimumWidth(value->fontMetrics().horizontalAdvance(QStringLiteral("-00.00 cm")));
            grid->addWidget(value, a + 1, 2 * way + 1);
            m_pValues[a][way] = value;
            auto* end = new QLabel(body);
            end->setObjectName(QStringLiteral("range_end_%1_%2").arg(QLatin1String(kAxes[a])).arg(way));
            grid->addWidget(end, a + 1, 2 * way + 2);
            m_pEnds[a][way] = end;
        }
    }
    m_pNote = new QLabel(body);
    m_pNote->setObjectName(QStringLiteral("range_note"));
    m_pNote->setWordWrap(true);
    grid->addWidget(m_pNote, 7, 0, 1, 5);
    grid->setRowStretch(8, 1);
    setWidget(body);
}

void CWorkspacePanel::ShowRanges(const workspaceRanges& ranges)
{
    const bool bMovable = ranges.Movable();
    for (int a = 0; a < 6; ++a) {
        for (int way = 0; way < 2; ++way) {
            const float value = way == 0 ? ranges.lo[a] : ranges.hi[a];
            QString text = QStringLiteral("–");
            if (bMovable) {
                // Numbers without the user's locale, as everywhere in the program.
                text = a < 3 ? QString::number(value + 0.0, 'f', 2) + QStringLiteral(" cm")
                             : QString::number(value + 0.0, 'f', 0) + QString::fromUtf8("°");
            }
            m_pValues[a][way]->setText(text);
            m_pEnds[a][way]->setText(bMovable ? EndText(way == 0 ? ranges.loEnd[a] : ranges.hiEnd[a]) : QString());
        }
    }
    QString note;
    if (ranges.failedServo != 0)
        note = QString::fromUtf8("Servo %1 erreicht die Plattform nicht").arg(ranges.failedServo);
    else if (ranges.boundAxis >= 0)
        note = QString::fromUtf8("Achse %1 außerhalb der Grenzen").arg(QLatin1String(AxisName(ranges.boundAxis)));
    m_pNote->setText(note);
}

QString CWorkspacePanel::Text(int axis, int way) const
{
    return m_pValues[axis][way]->text();
}

QString CWorkspacePanel::Note() const
{
    return m_pNote->text();
}

QString CWorkspacePanel::End(int axis, int way) const
{
    return m_pEnds[axis][way]->text();
}
