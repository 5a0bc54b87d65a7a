#include "dialogs/3dfehlermeldung.h"

#include <QCloseEvent>
#include <QCoreApplication>

#include "ui_3dfehlermeldung.h"

C3DFehlerMeldung::C3DFehlerMeldung(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::C3DFehlerMeldung>())
{
    m_ui->setupUi(this);
    setObjectName(QStringLiteral("dlg%1").arg(IDD));
    setModal(false);
    // Shown over the stereo views without taking the keys from them; a click
    // on it leaves the focus where it was.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    setFocusPolicy(Qt::NoFocus);
    setEnabled(false);
}

C3DFehlerMeldung::~C3DFehlerMeldung() = default;

bool C3DFehlerMeldung::event(QEvent* e)
{
    // Disabled, the window would drop every key, Esc too, and the user could
    // not leave 3D mode until a picture was clicked.
    if ((e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) && parentWidget()) {
        QCoreApplication::sendEvent(parentWidget(), e);
        return true;
    }
    return QDialog::event(e);
}

void C3DFehlerMeldung::closeEvent(QCloseEvent* e)
{
    // Only leaving 3D mode removes it (the frame hides it).
    e->ignore();
}
