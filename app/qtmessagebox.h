#pragma once

#include "config/messagebox.h"

// The program's message boxes: a modal QMessageBox over the main window, with
// the German button texts set here ("OK", "&Ja", "&Nein"), so they do not
// depend on a Qt translation being installed.
//
// Threads: Show may be called from any thread; the box itself always opens
// on the user-interface thread.
//  - A failure message (OK only) from a worker is handed to the
//    user-interface thread without waiting for it: the answer is OK anyway,
//    and the worker may hold the motion core's lock while it reports (a failed batch
//    write on the joystick thread), while the user-interface thread may be
//    waiting for that lock to run a move of its own.
//  - A question from a worker waits for the answer with a blocking queued
//    call. The worker must not hold the motion core's lock or anything else the
//    user-interface thread may wait for while it asks.
// A failure or a warning is also written to standard error as one line with
// the time (LogFault). Without a QApplication the text goes only to standard
// error (answer OK or No).
class CQtMessageBox : public IMessageBox {
public:
    MessageAnswer Show(const std::string& text, MessageIcon icon, MessageButtons buttons) override;

    // Opens the box; user-interface thread only.
    static MessageAnswer ShowModal(const std::string& text, MessageIcon icon, MessageButtons buttons);
};
