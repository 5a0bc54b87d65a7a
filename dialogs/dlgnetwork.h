#pragma once

#include "dialogs/modelessdialog.h"

class CNetworkServer;
class QCheckBox;
class QLabel;
class QLineEdit;
class QTimer;

// Dialog 170, "Netzwerk": the settings of section "network" (ports of the
// pose stream and the command connection, the address to listen on, the
// token) and what the network is doing (listening or not, clients, poses
// per second, poses refused, datagrams dropped), refreshed twice a second
// while the window is up.
//
// The token is never shown: the field stays empty and says whether one is
// set; a text typed there becomes the new token (16 characters at least,
// no blanks), "Token löschen" removes it. "Token erzeugen" makes a random
// one, applies it and shows it this once, to be copied; only its hash is
// kept.
// "Übernehmen" and Enter write the settings and restart the listeners; a
// port that is no whole number between 0 and 65535 is refused with the data
// exchange's message, and a setting the network cannot take (another
// address without a token, a port in use) is explained in a message box.
//
// The settings live in the server while the program runs (the store may
// hold a recording's script meanwhile); they go into the configuration at
// exit.
//
// Threads: user-interface thread only.
class CDlgNetwork : public CModelessDialog {
    Q_OBJECT
public:
    enum { IDD = 170 };
    enum { IDC_UDP_PORT = 1701, IDC_TCP_PORT = 1702, IDC_BIND = 1703, IDC_TOKEN = 1704,
           IDC_APPLY = 1705, IDC_STATE = 1706, IDC_GENERATE_TOKEN = 1707, IDC_NEW_TOKEN = 1708 };

    explicit CDlgNetwork(QWidget* parent = nullptr);

    // The server the dialog restarts and watches; null: none.
    void SetServer(CNetworkServer* pServer) { m_pServer = pServer; }

    // Reads the fields, stores them and restarts the listeners. False when a
    // field was refused or the network could not start.
    bool Apply();
    // Makes a new token and applies it; shows it when it was taken.
    bool GenerateNewToken();
    // Shows the settings as they are stored.
    void ShowSettings();
    // The state text as the dialog shows it now.
    QString StateText() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void RefreshState();
    void ShowNewToken(const std::string& token);

    CNetworkServer* m_pServer = nullptr;
    QLineEdit* m_pToken = nullptr;
    QCheckBox* m_pClearToken = nullptr;
    QLabel* m_pNewTokenLabel = nullptr;
    QLineEdit* m_pNewToken = nullptr;  // a generated token, this once
    std::string m_strGeneratedHash;    // for the next Apply
    QLabel* m_pState = nullptr;
    QTimer* m_pRefresh = nullptr;
};
