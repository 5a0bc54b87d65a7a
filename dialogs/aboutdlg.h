#pragma once

#include <memory>
#include <string>

#include <QDialog>

namespace Ui {
class CAboutDlg;
}

// The modal information box ("Info über Kelmarind"): version, author and a
// short description in a read-only box that scrolls. It changes nothing.
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 100 };

    explicit CAboutDlg(QWidget* parent = nullptr);
    ~CAboutDlg() override;

    // The description; its paragraphs are separated by an empty line (CR LF
    // CR LF), as it always was.
    std::string m_strInfo;

private:
    std::unique_ptr<Ui::CAboutDlg> m_pUi;
};
