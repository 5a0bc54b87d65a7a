#pragma once

#include <string>
#include <vector>

// Questions and failure messages to the user go through this interface, so
// code deep in the model never opens a window itself. The program installs
// one that shows a modal box on the user-interface thread; tests install one
// that records the text and returns scripted answers.

enum class MessageIcon { Error, Warning, Question, Information, None };
// YesNoDefaultNo: the same question where Enter or Space must not say Yes
// (releasing the emergency stop).
enum class MessageButtons { Ok, YesNo, YesNoDefaultNo };
enum class MessageAnswer { Ok, Yes, No };

class IMessageBox {
public:
    virtual ~IMessageBox() = default;
    // May be called from any thread; an implementation that needs the
    // user-interface thread hands the question over itself.
    virtual MessageAnswer Show(const std::string& text, MessageIcon icon, MessageButtons buttons) = 0;
};

// Installs the process-wide message box (null restores the default, which
// writes the text to standard error and answers Ok or No).
void SetMessageBox(IMessageBox* box);

// Shows a message through the installed box.
MessageAnswer ShowMessage(const std::string& text,
                          MessageIcon icon = MessageIcon::Error,
                          MessageButtons buttons = MessageButtons::Ok);

// While one exists on a thread, the messages with only an OK button that the
// thread shows wait, and are shown in order when it goes: for code that holds
// a lock the drawing needs while it may report something, since a box waits
// for the user and the drawing goes on meanwhile. Questions are asked at once.
class CHeldMessages {
public:
    CHeldMessages();
    ~CHeldMessages();

    CHeldMessages(const CHeldMessages&) = delete;
    CHeldMessages& operator=(const CHeldMessages&) = delete;

    // ShowMessage's part: the message kept for later.
    void Hold(const std::string& text, MessageIcon icon);

private:
    struct heldMessage {
        std::string text;
        MessageIcon icon;
    };
    std::vector<heldMessage> m_messages;
    CHeldMessages* m_pOuter;
};
