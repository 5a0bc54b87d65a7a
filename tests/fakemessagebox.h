#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "config/messagebox.h"

// Records every message and answers from a script (Yes/No questions take the
// next scripted answer, Ok otherwise). Installs itself for its lifetime.
class CFakeMessageBox : public IMessageBox {
public:
    struct Shown {
        std::string text;
        MessageIcon icon;
        MessageButtons buttons;
    };

    CFakeMessageBox() { SetMessageBox(this); }
    ~CFakeMessageBox() override { SetMessageBox(nullptr); }

    MessageAnswer Show(const std::string& text, MessageIcon icon, MessageButtons buttons) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_shown.push_back({text, icon, buttons});
        if (buttons == MessageButtons::Ok)
            return MessageAnswer::Ok;
        if (m_answers.empty())
            return MessageAnswer::No;
        MessageAnswer answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }

    void ScriptAnswer(MessageAnswer answer)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_answers.push_back(answer);
    }

    std::vector<Shown> Messages() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_shown;
    }

    size_t Count() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_shown.size();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Shown> m_shown;
    std::deque<MessageAnswer> m_answers;
};
