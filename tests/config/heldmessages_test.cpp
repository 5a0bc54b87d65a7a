// Messages held while code holds a lock the drawing needs: shown in order
// once the last hold goes; a question cannot wait and is asked at once.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "config/messagebox.h"
#include "fakemessagebox.h"

namespace {

std::vector<std::string> Texts(const CFakeMessageBox& box)
{
    std::vector<std::string> texts;
    for (const CFakeMessageBox::Shown& shown : box.Messages())
        texts.push_back(shown.text);
    return texts;
}

}  // namespace

TEST(HeldMessages, WaitForTheLastHoldAndKeepTheirOrder)
{
    CFakeMessageBox box;
    box.ScriptAnswer(MessageAnswer::Yes);
    {
        CHeldMessages outer;
        ShowMessage("eins", MessageIcon::Warning);
        {
            CHeldMessages inner;
            ShowMessage("zwei", MessageIcon::Error);
            EXPECT_EQ(ShowMessage("Frage?", MessageIcon::Question, MessageButtons::YesNo), MessageAnswer::Yes);
        }
        EXPECT_EQ(Texts(box), (std::vector<std::string>{"Frage?"}));
        // Another thread's messages are its own.
        std::thread([] { ShowMessage("anderer Thread", MessageIcon::Warning); }).join();
        EXPECT_EQ(Texts(box), (std::vector<std::string>{"Frage?", "anderer Thread"}));
    }
    EXPECT_EQ(Texts(box), (std::vector<std::string>{"Frage?", "anderer Thread", "eins", "zwei"}));
    EXPECT_EQ(box.Messages()[3].icon, MessageIcon::Error);

    ShowMessage("danach", MessageIcon::Warning);
    EXPECT_EQ(box.Count(), 5u);
}
