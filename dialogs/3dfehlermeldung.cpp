#include "dialogs/3dfehlermeldung.h"

#include <QCloseEvent>
#include <QKeyEvent>

#include "ui_3dfehlermeldung.h"

C3DFehlerMeldung::C3DFehlerMeldung(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::C3DFehlerMeldung>())
{
    m_ui->setupUi(this);
    setObjectName(QStringLiteral("dlg%1").arg(IDD));
    setModal(false);
    // Shown over the stereo views without taking the keys from them.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setEnabled(false);
}

C3DFehlerMeldung::~C3DFehlerMeldung() = default;

void C3DFehlerMeldung::closeEvent(QCloseEvent* e)
{
    // Only leaving 3D mode removes it (the frame hides it).
    e->ignore();
}

void C3DFehlerMeldung::keyPressEvent(QKeyEvent* e)
{
    // Esc would reject the dialog; it belongs to the views, which leave 3D mode.
    e->ignore();
}
