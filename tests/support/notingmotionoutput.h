#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "model/motionoutput.h"

// A motion output that notes what the moves hand on. Everything goes on to
// pForward when one is given (a CLinkMotionOutput on a real link, or the
// program's own output); without one a batch counts as handed over.
// Header-only: needs the model library of the test that includes it.
class CNotingMotionOutput : public IMotionOutput {
public:
    explicit CNotingMotionOutput(IMotionOutput* pForward = nullptr) : m_pForward(pForward) {}

    // Called inside the core's lock before the batch goes on, so the pose
    // seen there is the one being sent.
    std::function<void()> beforeSend;
    // Called after a batch was handed on (or refused), with the result.
    std::function<void(int nResult)> afterSend;
    // The recording step; when empty or false, "Bereit" is shown.
    std::function<bool()> recordPose;

    void SetActiveMove(int nCommand) override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_activeMoves.push_back(nCommand);
        }
        if (m_pForward)
            m_pForward->SetActiveMove(nCommand);
    }
    int SendAllServos(std::uint64_t nTag) override
    {
        if (beforeSend)
            beforeSend();
        const int nResult = m_pForward ? m_pForward->SendAllServos(nTag) : 0;
        if (nResult == 0)
            ++m_nSends;
        if (afterSend)
            afterSend(nResult);
        return nResult;
    }
    void SendServoGroup(std::uint64_t nTag) override
    {
        ++m_nGroups;
        if (m_pForward)
            m_pForward->SendServoGroup(nTag);
    }
    void RecordPose() override
    {
        if (recordPose && recordPose())
            return;
        if (m_pForward)
            m_pForward->RecordPose();
        else
            StatusText("Bereit");
    }
    void DialogMoveSent() override
    {
        if (m_pForward)
            m_pForward->DialogMoveSent();
        else
            StatusText("Bereit");
    }
    void RecorderCommand(int nCommand) override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_recorderCommands.push_back(nCommand);
        }
        if (m_pForward)
            m_pForward->RecorderCommand(nCommand);
    }
    void StatusText(const std::string& text) override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_statusTexts.push_back(text);
        }
        if (m_pForward)
            m_pForward->StatusText(text);
    }
    heldPose HaltLine() override { return m_pForward ? m_pForward->HaltLine() : heldPose{}; }
    void InterruptLine() override
    {
        if (m_pForward)
            m_pForward->InterruptLine();
    }
    void ResumeLine() override
    {
        if (m_pForward)
            m_pForward->ResumeLine();
    }
    void PoseChanged() override
    {
        ++m_nChanges;
        if (m_pForward)
            m_pForward->PoseChanged();
    }

    std::vector<int> ActiveMoves() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_activeMoves;
    }
    std::vector<int> RecorderCommands() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_recorderCommands;
    }
    std::vector<std::string> StatusTexts() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_statusTexts;
    }
    std::string LastStatus() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_statusTexts.empty() ? std::string() : m_statusTexts.back();
    }
    int Sends() const { return m_nSends.load(); }
    int Groups() const { return m_nGroups.load(); }
    int Changes() const { return m_nChanges.load(); }

private:
    IMotionOutput* m_pForward;
    mutable std::mutex m_mutex;
    std::vector<int> m_activeMoves;
    std::vector<int> m_recorderCommands;
    std::vector<std::string> m_statusTexts;
    std::atomic<int> m_nSends{0};
    std::atomic<int> m_nGroups{0};
    std::atomic<int> m_nChanges{0};
};
