#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <QObject>
#include <QThread>
#include <QWindow>

#include "scene/mainframeinterface.h"

// Stands in for the main frame: the frame TheMainFrame() finds for its lifetime,
// it hands out the two stereo views it is given and records every
// SetActiveMove with the thread it came from.
class CFakeMainFrame : public QObject, public IMainFrame {
public:
    struct ActiveMove {
        int nCommand;
        QThread* pThread;
    };

    CFakeMainFrame()
    {
        s_pCurrent = this;
        SetMainFrameLookup([]() -> IMainFrame* { return s_pCurrent; });
    }
    ~CFakeMainFrame() override
    {
        SetMainFrameLookup(nullptr);
        s_pCurrent = nullptr;
    }

    void SetActiveMove(int nCommand) override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_nActiveMove = nCommand;
            m_activeMoves.push_back({nCommand, QThread::currentThread()});
        }
        if (onSetActiveMove)
            onSetActiveMove(nCommand);
    }
    int GetActiveMove() const override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_nActiveMove;
    }
    QWindow* StereoView(int nIndex) const override { return nIndex == 0 ? pViewA : pViewB; }

    std::vector<ActiveMove> ActiveMoves() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_activeMoves;
    }

    QWindow* pViewA = nullptr;
    QWindow* pViewB = nullptr;
    // Runs inside SetActiveMove, on the caller's thread.
    std::function<void(int)> onSetActiveMove;

private:
    static inline CFakeMainFrame* s_pCurrent = nullptr;
    mutable std::mutex m_mutex;
    int m_nActiveMove = 0;
    std::vector<ActiveMove> m_activeMoves;
};
