#include "app/workspacepanel.h"

#include <QGridLayout>
#include <QLabel>

namespace {

const char* const kAxes[6] = {"x", "y", "z", "A", "B", "C"};

}  // namespace

CWorkspacePanel::CWorkspacePanel(QWidget* parent)
    : QDockWidget(QString::fromUtf8("Bewegungsreserve"), parent)
{
    setObjectName(QStringLiteral("workspacePanel"));
    // It comes and goes with the view option "Arbeitsraum", not on its own.
    setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);

    auto* body = new QWidget(this);
    auto* grid = new QGridLayout(body);
    grid->addWidget(new QLabel(QString::fromUtf8("−"), body), 0, 1, Qt::AlignRight);
    grid->addWidget(new QLabel(QString::fromUtf8("+"), body), 0, 2, Qt::AlignRight);
    for (int a = 0; a < 6; ++a) {
        grid->addWidget(new QLabel(QString::fromLatin1(kAxes[a]), body), a + 1, 0);
        for (int way = 0; way < 2; ++way) {
            auto* value = new QLabel(QStringLiteral("–"), body);
            value->setObjectName(QStringLiteral("range_%1_%2").arg(QLatin1String(kAxes[a])).arg(way));
            value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            value->setMinimumWidth(value->fontMetrics().horizontalAdvance(QStringLiteral("-00.00 cm")));
            grid->addWidget(value, a + 1, way + 1);
            m_pValues[a][way] = value;
        }
    }
    m_pNote = new QLabel(body);
    m_pNote->setObjectName(QStringLiteral("range_note"));
    m_pNote->setWordWrap(true);
    grid->addWidget(m_pNote, 7, 0, 1, 3);
    grid->setRowStretch(8, 1);
    setWidget(body);
}

void CWorkspacePanel::ShowRanges(const workspaceRanges& ranges)
{
    const bool bReachable = ranges.failedServo == 0;
    for (int a = 0; a < 6; ++a) {
        for (int way = 0; way < 2; ++way) {
            const float value = way == 0 ? ranges.lo[a] : ranges.hi[a];
            QString text = QStringLiteral("–");
            if (bReachable) {
                // Numbers without the user's locale, as everywhere in the program.
                text = a < 3 ? QString::number(value + 0.0, 'f', 2) + QStringLiteral(" cm")
                             : QString::number(value + 0.0, 'f', 0) + QString::fromUtf8("°");
            }
            m_pValues[a][way]->setText(text);
        }
    }
    m_pNote->setText(bReachable ? QString()
                                : QString::fromUtf8("Servo %1 erreicht die Plattform nicht").arg(ranges.failedServo));
}

QString CWorkspacePanel::Text(int axis, int way) const
{
    return m_pValues[axis][way]->text();
}

QString CWorkspacePanel::Note() const
{
    return m_pNote->text();
}
