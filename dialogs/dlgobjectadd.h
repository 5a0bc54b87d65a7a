#pragma once

#include <memory>
#include <string>

#include <QDialog>

class CDataExchange;

namespace Ui {
class CDlgObjectAdd;
}

// Dialog 137, "Objekt hinzufügen": asks for the name of a new scene object,
// at most 20 characters. Modal; it keeps the last name typed between uses.
//
// Threads: user-interface thread.
class CDlgObjectAdd : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 137, IDC_NAME = 1111, kMaxNameLength = 20 };

    explicit CDlgObjectAdd(QWidget* parent = nullptr);
    ~CDlgObjectAdd() override;

    // Shows the name and runs the dialog; QDialog::Accepted after OK.
    int exec() override;

    std::string m_strName;

public slots:
    // OK reads the name first.
    void accept() override;

private:
    void DoDataExchange(CDataExchange& dx);

    std::unique_ptr<Ui::CDlgObjectAdd> m_ui;
};
