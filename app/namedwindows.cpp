#include "app/namedwindows.h"

#include <mutex>

namespace {

const char* const kMainWnd = "m_pMainWnd";
const char* const kWnd = "m_pWnd";

}  // namespace

int CNamedWindowRegistry::RegisterNamedWindow(const std::string& name, QObject* pWnd, int nIndex,
                                              const std::string& className)
{
    std::unique_lock lock(m_mutex);
    if (name == kMainWnd) {
        m_pMainWnd = pWnd;
        return 0;
    }
    if (name != kWnd)
        return -1;
    if (nIndex == 0) {
        const int newIndex = HighestIndexLocked(name, className) + 1;
        m_namedWindows.push_back({pWnd, className, newIndex});
        return newIndex;
    }
    // An explicit index replaces the earlier window of that class and index.
    UnregisterLocked(name, nIndex, className);
    m_namedWindows.push_back({pWnd, className, nIndex});
    return nIndex;
}

QObject* CNamedWindowRegistry::LookupNamedWindow(const std::string& nameIn, int nIndex,
                                                 const std::string& className) const
{
    const std::string name = nameIn == "m_pCMainFrame" ? std::string(kMainWnd) : nameIn;
    std::shared_lock lock(m_mutex);
    if (name == kMainWnd)
        return m_pMainWnd;
    if (name != kWnd)
        return nullptr;
    if (className.empty()) {
        // Positional access, used by nobody in the program: index n is the
        // n-th entry, counted from 1.
        if (nIndex >= 1 && static_cast<size_t>(nIndex) <= m_namedWindows.size())
            return m_namedWindows[static_cast<size_t>(nIndex) - 1].pWnd;
        return nullptr;
    }
    for (const NamedpWnd& entry : m_namedWindows) {
        if (entry.strClassName == className && (nIndex == 0 || entry.nIndex == nIndex))
            return entry.pWnd;
    }
    return nullptr;
}

int CNamedWindowRegistry::HighestWindowIndex(const std::string& name, const std::string& className) const
{
    std::shared_lock lock(m_mutex);
    return HighestIndexLocked(name, className);
}

int CNamedWindowRegistry::HighestIndexLocked(const std::string& name, const std::string& className) const
{
    if (name != kWnd)
        return 0;
    if (className.empty())
        return static_cast<int>(m_namedWindows.size());
    int highest = 0;
    for (const NamedpWnd& entry : m_namedWindows) {
        if (entry.strClassName == className && entry.nIndex > highest)
            highest = entry.nIndex;
    }
    return highest;
}

bool CNamedWindowRegistry::UnregisterNamedWindow(const std::string& name, int nIndex, const std::string& className)
{
    std::unique_lock lock(m_mutex);
    return UnregisterLocked(name, nIndex, className);
}

bool CNamedWindowRegistry::UnregisterLocked(const std::string& name, int nIndex, const std::string& className)
{
    if (name != kWnd)
        return false;
    for (auto it = m_namedWindows.begin(); it != m_namedWindows.end(); ++it) {
        if (it->strClassName == className && it->nIndex == nIndex) {
            m_namedWindows.erase(it);
            return true;
        }
    }
    return false;
}

QObject* CNamedWindowRegistry::MainWindow() const
{
    std::shared_lock lock(m_mutex);
    return m_pMainWnd;
}

void CNamedWindowRegistry::ClearMainWindow(const QObject* pWnd)
{
    std::unique_lock lock(m_mutex);
    if (m_pMainWnd == pWnd)
        m_pMainWnd = nullptr;
}

void CNamedWindowRegistry::Clear()
{
    std::unique_lock lock(m_mutex);
    m_pMainWnd = nullptr;
    m_namedWindows.clear();
}

CNamedWindowRegistry& theNamedWindows()
{
    static CNamedWindowRegistry registry;
    return registry;
}

QObject* LookupNamedWindow(const std::string& name, int nIndex, const std::string& className)
{
    return theNamedWindows().LookupNamedWindow(name, nIndex, className);
}
