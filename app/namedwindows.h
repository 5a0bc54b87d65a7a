#pragma once

#include <shared_mutex>
#include <string>
#include <vector>

class QObject;

// Lets any component find the main frame and the main view by name at any
// moment, without keeping pointers to them. The frame registers under
// "m_pMainWnd" (looked up as "m_pMainWnd" or "m_pCMainFrame"), the main view
// under "m_pWnd" with the class name "CChildView". Names are compared exactly.
//
// Threads: registration happens on the user-interface thread while the frame
// is built; lookups come from any thread, also while the frame clears the
// main-window pointer as it goes or the registry is emptied at exit, so every
// operation takes the registry's lock. A window found is only as alive as
// its owner keeps it: whoever ends a worker does so before the windows go.
class CNamedWindowRegistry {
public:
    struct NamedpWnd {
        QObject* pWnd = nullptr;  // not owned
        std::string strClassName;
        int nIndex = 0;
    };

    // The index the entry got: 0 for "m_pMainWnd", -1 for an unknown name.
    int RegisterNamedWindow(const std::string& name, QObject* pWnd, int nIndex, const std::string& className);
    QObject* LookupNamedWindow(const std::string& name, int nIndex, const std::string& className) const;
    int HighestWindowIndex(const std::string& name, const std::string& className) const;
    bool UnregisterNamedWindow(const std::string& name, int nIndex, const std::string& className);

    // The application's main window ("m_pMainWnd"); null before the frame is
    // built and after its window is destroyed.
    QObject* MainWindow() const;
    // Clears the main-window pointer when it is pWnd (a frame that goes
    // takes only itself away).
    void ClearMainWindow(const QObject* pWnd);

    void Clear();

private:
    int HighestIndexLocked(const std::string& name, const std::string& className) const;
    bool UnregisterLocked(const std::string& name, int nIndex, const std::string& className);

    mutable std::shared_mutex m_mutex;
    QObject* m_pMainWnd = nullptr;
    std::vector<NamedpWnd> m_namedWindows;
};

// The one registry of the process (owned by the application object).
CNamedWindowRegistry& theNamedWindows();

// Shorthands for the two lookups everybody makes; null when absent.
QObject* LookupNamedWindow(const std::string& name, int nIndex = 0, const std::string& className = std::string());
