#pragma once

class CMainFrame;
class CModelessDialog;
class QWidget;

// How the frame's commands open and close its dialogs. The dialog objects
// live as long as the frame; a command only brings their windows and takes
// them away.

// A settings dialog's command: opens the dialog when it is closed, closes
// it when it is open. The open flag decides, not the window, so a dialog
// the user has closed himself opens again on the next command.
void ToggleDialog(CModelessDialog& dialog);

// An information window has no open flag: its command brings it up (shown
// and in front), and only the user closes it.
void BringUp(QWidget& window);

// The toggle and the open state of one of the frame's dialog members, in the
// shape of a command row's action and tick.
template <auto pDialog>
void ToggleFrameDialog(CMainFrame& frame, int /*nId*/)
{
    ToggleDialog(frame.*pDialog);
}

template <auto pDialog>
bool FrameDialogOpen(CMainFrame& frame, int /*nId*/)
{
    return (frame.*pDialog).IsOpen();
}
