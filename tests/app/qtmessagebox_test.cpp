#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "app/qtmessagebox.h"
#include "appfixture.h"
#include "support/stderrcapture.h"

using namespace std::chrono_literals;

namespace {

// Plays the user: waits for a message box, notes what it shows and presses
// the button with the given text.
class CBoxAnswerer {
public:
    explicit CBoxAnswerer(const QString& button) : m_button(button)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            text = box->text();
            title = box->windowTitle();
            icon = box->icon();
            buttons.clear();
            for (QAbstractButton* b : box->buttons())
                buttons << b->text();
            for (QAbstractButton* b : box->buttons()) {
                if (b->text() == m_button) {
                    ++answered;
                    b->click();
                    return;
                }
            }
        });
        m_timer.start(10);
    }

    QString text;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    int answered = 0;

private:
    QString m_button;
    QTimer m_timer;
};

class QtMessageBoxTest : public ::testing::Test {
protected:
    QtMessageBoxTest() { TheQtApp(); }
    CQtMessageBox m_box;
};

}  // namespace

TEST_F(QtMessageBoxTest, AsksWithGermanButtons)
{
    struct row {
        const char* press;
        MessageAnswer answer;
    };
    const row rows[] = {{"&Ja", MessageAnswer::Yes}, {"&Nein", MessageAnswer::No}};
    const std::string question = "Angegebenes COM3 ist nicht verfügbar.\nStattdessen COM5 verwenden?";
    for (const row& r : rows) {
        CBoxAnswerer user(QString::fromUtf8(r.press));
        EXPECT_EQ(m_box.Show(question, MessageIcon::Question, MessageButtons::YesNo), r.answer);
        EXPECT_EQ(user.text, QString::fromStdString(question));
        EXPECT_EQ(user.title, "Kelmarind");
        EXPECT_EQ(user.icon, QMessageBox::Question);
        EXPECT_EQ(user.buttons, (QStringList{"&Ja", "&Nein"}));
    }
}

TEST_F(QtMessageBoxTest, ShowsFailuresWithTheErrorIconAndOk)
{
    CBoxAnswerer user(QStringLiteral("OK"));
    EXPECT_EQ(m_box.Show("CSerialCom::WriteByte()\n\nFehler beim Schreiben.", MessageIcon::Error, MessageButtons::Ok),
              MessageAnswer::Ok);
    EXPECT_EQ(user.icon, QMessageBox::Critical);
    EXPECT_EQ(user.buttons, QStringList{"OK"});
}

TEST_F(QtMessageBoxTest, AFailureFromAWorkerDoesNotWaitForTheUser)
{
    // The user-interface thread is busy (here: joining), as it may be when it
    // waits for the motion core's lock that the reporting worker holds.
    MessageAnswer answer = MessageAnswer::No;
    std::thread worker([this, &answer] {
        answer = m_box.Show("CSerialCom::WriteByte()\n\nFehler beim Schreiben.", MessageIcon::Error,
                            MessageButtons::Ok);
    });
    worker.join();
    EXPECT_EQ(answer, MessageAnswer::Ok);

    // The box comes up on the user-interface thread once it runs its loop.
    CBoxAnswerer user(QStringLiteral("OK"));
    EXPECT_TRUE(WaitUntil([&user] { return user.answered == 1; }, 5s));
    EXPECT_EQ(user.text, QString::fromUtf8("CSerialCom::WriteByte()\n\nFehler beim Schreiben."));
}

TEST_F(QtMessageBoxTest, AQuestionFromAWorkerWaitsForTheAnswer)
{
    CBoxAnswerer user(QStringLiteral("&Ja"));
    std::atomic<bool> bDone{false};
    MessageAnswer answer = MessageAnswer::No;
    std::thread worker([this, &answer, &bDone] {
        answer = m_box.Show("Frage?", MessageIcon::Question, MessageButtons::YesNo);
        bDone = true;
    });
    EXPECT_TRUE(WaitUntil([&bDone] { return bDone.load(); }, 5s));
    worker.join();
    EXPECT_EQ(answer, MessageAnswer::Yes);
    EXPECT_EQ(user.answered, 1);
}

// A failure or a warning shown is also one line on standard error, for the
// journal, with the local time and the text on one line; a question or a
// note is not. A worker's line is there before the box is.
TEST_F(QtMessageBoxTest, FailuresShownAreAlsoALineOnStandardError)
{
    const std::string failure = "CSerialCom::WriteByte()\n\nFehler beim Schreiben.";
    const std::string logged = " kelmarind: CSerialCom::WriteByte() / Fehler beim Schreiben.\n";
    const std::regex timeAndText(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d kelmarind: [^\n]*\n)");
    struct row {
        MessageIcon icon;
        MessageButtons buttons;
        const char* press;
        bool bLogged;
    };
    const row rows[] = {
        {MessageIcon::Error, MessageButtons::Ok, "OK", true},
        {MessageIcon::Warning, MessageButtons::Ok, "OK", true},
        {MessageIcon::Information, MessageButtons::Ok, "OK", false},
        {MessageIcon::Question, MessageButtons::YesNo, "&Nein", false},
    };
    for (const row& r : rows) {
        CBoxAnswerer user(QString::fromUtf8(r.press));
        const CStderrCapture errors;
        m_box.Show(failure, r.icon, r.buttons);
        const std::string text = errors.Text();
        EXPECT_EQ(user.answered, 1);
        if (r.bLogged) {
            EXPECT_TRUE(std::regex_match(text, timeAndText)) << text;
            EXPECT_EQ(text.substr(25), logged) << text;
        } else {
            EXPECT_EQ(text, "");
        }
    }

    const CStderrCapture errors;
    std::thread([this, &failure] { m_box.Show(failure, MessageIcon::Error, MessageButtons::Ok); }).join();
    EXPECT_EQ(errors.Text().substr(25), logged);
    CBoxAnswerer user(QStringLiteral("OK"));
    EXPECT_TRUE(WaitUntil([&user] { return user.answered == 1; }, 5s));
    EXPECT_EQ(errors.Text().substr(25), logged);
}
