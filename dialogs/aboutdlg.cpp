#include "dialogs/aboutdlg.h"

#include <QIcon>

#include "ui_aboutdlg.h"

CAboutDlg::CAboutDlg(QWidget* parent)
    : QDialog(parent), m_pUi(std::make_unique<Ui::CAboutDlg>())
{
    m_strInfo =
        "Dieses Programm wurde im Kelmarind-Projekt als Versuchsumgebung für "
        "Parallelkinematiken entwickelt. "
        "Es ermöglicht die Kopplung von virtuellem Modell und realer Maschine am "
        "Beispiel einer Parallelkinematik. Eine Anpassung an geänderte Geometrie "
        "sowie an andere Kinematikkonzepte ist möglich."
        "\r\n\r\n"
        "Revision 1.01 für Linux mit Qt 6, Dezember 2026.";

    m_pUi->setupUi(this);
    m_pUi->icon->setPixmap(QIcon(QStringLiteral(":/icons/kelmarind.svg")).pixmap(48, 48));
    // The edit control takes line feeds; the field keeps CR LF.
    QString text = QString::fromStdString(m_strInfo);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_pUi->ctl1069->setPlainText(text);
}

CAboutDlg::~CAboutDlg() = default;
