#include "config/messagebox.h"

#include <atomic>
#include <cstdio>

namespace {

class CStderrMessageBox : public IMessageBox {
public:
    MessageAnswer Show(const std::string& text, MessageIcon, MessageButtons buttons) override
    {
        std::fprintf(stderr, "%s\n", text.c_str());
        return buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::No;
    }
};

CStderrMessageBox theStderrMessageBox;
std::atomic<IMessageBox*> theMessageBox{nullptr};
thread_local CHeldMessages* theHeldMessages = nullptr;

}  // namespace

void SetMessageBox(IMessageBox* box)
{
    theMessageBox.store(box);
}

MessageAnswer ShowMessage(const std::string& text, MessageIcon icon, MessageButtons buttons)
{
    if (theHeldMessages && buttons == MessageButtons::Ok) {
        theHeldMessages->Hold(text, icon);
        return MessageAnswer::Ok;
    }
    IMessageBox* box = theMessageBox.load();
    if (!box)
        box = &theStderrMessageBox;
    return box->Show(text, icon, buttons);
}

CHeldMessages::CHeldMessages() : m_pOuter(theHeldMessages)
{
    theHeldMessages = this;
}

CHeldMessages::~CHeldMessages()
{
    theHeldMessages = m_pOuter;
    // An outer hold keeps them further; the last one shows them.
    for (const heldMessage& message : m_messages)
        ShowMessage(message.text, message.icon, MessageButtons::Ok);
}

void CHeldMessages::Hold(const std::string& text, MessageIcon icon)
{
    m_messages.push_back({text, icon});
}
