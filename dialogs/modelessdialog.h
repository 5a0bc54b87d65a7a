#pragma once

#include <QDialog>

// A settings dialog that the main frame opens and closes with its toggle
// command. The dialog object lives as long as the frame; only its window
// comes and goes. The open flag is set by the frame when it shows the
// window and cleared when the window goes, whether the frame closes it or
// the user does (OK, Cancel, Esc, the title bar's close button).
class CModelessDialog : public QDialog {
    Q_OBJECT
public:
    // nTemplate is the dialog's number; the object is named "dlg<number>".
    CModelessDialog(int nTemplate, const QString& caption, QWidget* parent);

    // Shows the window and sets the open flag.
    void OpenWindow();
    // Clears the open flag and takes the window away.
    void CloseWindow();

    // The flag the frame reads for its toggle and its tick mark. Most
    // dialogs carry their own; some use a process-wide one.
    virtual bool& OpenFlag() { return m_bOpen; }
    bool IsOpen() { return OpenFlag(); }

    int TemplateId() const { return m_nTemplate; }

    bool m_bOpen = false;

public slots:
    void done(int result) override;

private:
    int m_nTemplate;
};
