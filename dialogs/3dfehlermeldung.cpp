#include "dialogs/3dfehlermeldung.h"

#include <QLabel>
#include <QVBoxLayout>

C3DFehlerMeldung::C3DFehlerMeldung(QWidget* parent)
    : QDialog(parent), m_pText(new QLabel(this))
{
    setObjectName(QStringLiteral("dlg157"));
    setWindowTitle(QString::fromUtf8("Kein zweites Anzeigegerät gefunden"));
    m_pText->setObjectName(QStringLiteral("ctl1202"));
    m_pText->setText(QString::fromUtf8(
        "Es konnte kein zweites Anzeigegerät gefunden werden:\n\n"
        "(1) Überprüfen Sie alle Verbindungs- und Stromversorgungskabel.\n"
        "(2) Vergewissern Sie sich, dass Dualanzeige eingestellt wurde."));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pText);
    setEnabled(false);
}
