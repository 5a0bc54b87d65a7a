#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string>

#include "dialogs/modelessdialog.h"

class CSerialCom;
class QTimer;

namespace Ui {
class CDlgStrgSettings;
}

// Dialog 130, "Steuerungseinstellungen": the link's state in green or red,
// up to four available ports to choose from (radio buttons 1002 to 1005),
// "Trennen", whether the link opens at program start, and a communication
// test: the typed text goes to the controller byte by byte, and field 1011
// shows what the controller sends back while the dialog is open.
//
// Every 500 ms (timer 103) the dialog looks for available ports again. The
// look never opens a device (link/portscan.h), so an open dialog never
// resets a controller board; only the port the user chooses is opened.
//
// Field 1011: the frame hands every byte it drains from the link to
// AppendReceived as well as to the remote keypad. Printable ASCII shows as
// text, a backslash as "\\", every other byte as "\x" and two hex digits;
// the newest bytes are at the end, and only the last kMaxReceivedChars
// characters are kept (whole bytes only).
//
// The servo positions sent after choosing a port and the test text go
// through the motion core, under its lock; the text byte by byte to the
// link's writer, which never puts a byte inside a batch. Neither waits for
// the line, and both are refused while the emergency stop holds.
//
// Threads: user-interface thread only.
class CDlgStrgSettings : public CModelessDialog {
    Q_OBJECT
public:
    enum { IDD = 130 };
    enum { IDT_REFRESH = 103, kRefreshPeriodMs = 500 };
    static constexpr std::size_t kMaxReceivedChars = 200;

    CDlgStrgSettings(CSerialCom& link, QWidget* parent = nullptr);
    ~CDlgStrgSettings() override;

    // Bytes the link received; shown in 1011 while the window is open.
    void AppendReceived(const char* pBytes, std::size_t nCount);

    // One refresh: ports, status, enabled states, the start-up box.
    void Refresh();

    // The text a byte shows as in 1011.
    static std::string ReceivedByteText(unsigned char byte);

    // Fields exchanged with the controls.
    int m_nPortChoice = -1;         // radio group 1002: 0 to 3, -1 for none
    int m_nOpenAtStart = 0;         // 1006
    std::string m_strSendText;      // 1009, at most 20 characters
    std::string m_strReceivedText;  // 1011

public slots:
    // Enter does nothing here.
    void accept() override;

protected:
    // Opening (by the frame) starts afresh; every way of closing (Esc, the
    // close box, the frame's toggle) stops the refresh.
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void UpdateData(bool bSaveAndValidate);
    void OnChoosePort(int nButton);
    void OnDisconnect();
    void OnOpenAtStart();
    void OnSend();
    void ShowStatus(bool bOpen, const std::string& text);

    CSerialCom& m_link;
    std::unique_ptr<Ui::CDlgStrgSettings> m_pUi;
    QTimer* m_pTimer;
    std::deque<std::string> m_receivedBytes;  // one entry per byte, oldest first
    std::size_t m_nReceivedChars = 0;
};
