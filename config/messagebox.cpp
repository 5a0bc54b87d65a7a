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

}  // namespace

void SetMessageBox(IMessageBox* box)
{
    theMessageBox.store(box);
}

MessageAnswer ShowMessage(const std::string& text, MessageIcon icon, MessageButtons buttons)
{
    IMessageBox* box = theMessageBox.load();
    if (!box)
        box = &theStderrMessageBox;
    return box->Show(text, icon, buttons);
}
