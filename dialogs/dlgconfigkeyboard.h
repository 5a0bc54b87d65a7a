#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "dialogs/modelessdialog.h"
#include "input/keybindings.h"

class QLineEdit;

namespace Ui {
class CDlgConfigKeyboard;
}

// The open flag of this dialog is process-wide: other parts of the program
// look at it to know whether the dialog is up.
extern bool theKeyboardDialogOpen;

// Dialog 150, "Tastaturkonfiguration": shows the thirteen movement keys and
// captures new ones, one at a time (a row's button, then the key) or all
// thirteen in table order ("&Neu"). Changes reach theKeyBindings with OK,
// and the configuration file too when the check box is ticked.
//
// While a field waits for a key (it is red), every key pressed in the dialog
// goes there and does nothing else, Tab, Esc and Enter included; only Pause
// is never captured and stops the machine as in every window. The
// sequence of "&Neu" runs on a worker thread that waits on theKeyCaptureEvent
// after each field; it never touches a widget but asks the user-interface
// thread to mark the next field. Keys typed before that request arrives are
// kept for the next field, so fast typing loses none.
//
// Threads: the user-interface thread, apart from the capture worker.
class CDlgConfigKeyboard : public CModelessDialog {
    Q_OBJECT
public:
    enum { IDD = 150 };
    // The edit fields of the thirteen rows, in table order.
    enum { IDC_FIRST_FIELD = 1174, IDC_LAST_FIELD = 1186 };

    explicit CDlgConfigKeyboard(QWidget* parent = nullptr);
    ~CDlgConfigKeyboard() override;

    bool& OpenFlag() override { return theKeyboardDialogOpen; }

    // The field (1174 to 1186) waiting for a key; 0 when none.
    int CaptureField() const { return m_nCaptureField; }
    // A "&Neu" sequence has started and not yet ended.
    bool IsCaptureSequenceRunning() const { return m_pCaptureThread != nullptr; }

public slots:
    // OK: the keys take effect, and are saved when the box is ticked.
    void accept() override;
    // OK, "Abbrechen", Esc and the title bar end here: nothing more is
    // captured and the dialog's copy of the keys is dropped. The frame's
    // toggle only hides the window: the capture ends too, but the copy stays
    // for the next opening.
    void done(int result) override;

protected:
    // The dialog's filter for key presses in any of its widgets.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QLineEdit* Field(int nField) const;
    void ShowKeyNames();
    void MarkField(int nField, bool bMarked);
    void BeginCapture(int nField);
    void EndCapture();
    void StoreKey(int nKey);
    void OnNew();

    void StartCaptureSequence();
    void StopCaptureSequence();
    // The worker.
    void RunCaptureSequence(unsigned nSequence);
    // The worker's requests, on the user-interface thread.
    void OnSequenceField(unsigned nSequence, int nField);
    void OnSequenceEnded(unsigned nSequence);

    std::unique_ptr<Ui::CDlgConfigKeyboard> m_ui;
    std::array<QLineEdit*, KEY_BINDING_COUNT> m_fields{};

    // The dialog's copy of theKeyBindings, loaded when the window opens.
    std::array<int, KEY_BINDING_COUNT> m_workingBindings{};
    bool m_bWorkingLoaded = false;
    int m_nCaptureField = 0;
    bool m_bPersist = false;

    std::unique_ptr<std::thread> m_pCaptureThread;
    std::atomic<bool> m_bStopCapture{false};
    // Numbers the sequences, so requests of a stopped one are dropped.
    unsigned m_nSequence = 0;
    // The field the sequence asked for last.
    int m_nSequenceField = 0;
    // A key went to the sequence and its next field has not come yet.
    bool m_bSequenceAdvancing = false;
    std::vector<int> m_typedAhead;
};
