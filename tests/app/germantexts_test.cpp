// Qt's own texts in the running program (standard buttons, an edit field's
// menu) are German whatever language the system is set to.

#include <algorithm>
#include <memory>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

#include "appfixture.h"
#include "sceneobjects/openglobject.h"
#include "support/whenmodal.h"

namespace {

// The order of construction matters: m_oldLocale takes its value first, the constructor then makes
// US English the default, and SetUp() starts the program under that setting.
class GermanTextsTest : public CAppFixture {
protected:
    // A system set to English: the program must not follow it.
    GermanTextsTest() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    // The default locale belongs to the whole process, so tests that run later would otherwise
    // inherit English.
    ~GermanTextsTest() override { QLocale::setDefault(m_oldLocale); }

    void SetUp() override
    {
        CopyDemo();
        ASSERT_TRUE(Start());
    }

    QLocale m_oldLocale = QLocale();  // before the constructor's body
};

// Takes the list by value, so sorting leaves the caller's list alone.
QStringList Sorted(QStringList texts)
{
    texts.sort();
    return texts;
}

}  // namespace

TEST_F(GermanTextsTest, QtsStandardButtonsAndMenusSpeakGerman)
{
    struct row {
        QMessageBox::StandardButton button;
        const char* text;
    };
    const row rows[] = {
        {QMessageBox::Yes, "&Ja"},
        {QMessageBox::No, "&Nein"},
        {QMessageBox::Cancel, "Abbrechen"},
        {QMessageBox::Ok, "OK"},
        {QMessageBox::Close, "Schließen"},
    };
    {
        // The box is never shown: its buttons exist with their texts as soon as it is constructed.
        QMessageBox box(QMessageBox::Question, QStringLiteral("Kelmarind"), QStringLiteral("?"),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel | QMessageBox::Ok | QMessageBox::Close,
                        &Frame());
        for (const row& r : rows)
            EXPECT_EQ(box.button(r.button)->text(), QString::fromUtf8(r.text));
    }

    QStringList texts;
    {
        QLineEdit edit;
        // The caller owns this menu. Declared after the edit field, it is destroyed before it.
        const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        // A text such as "&Rückgängig", a tab and the shortcut is cut at the tab, leaving
        // "&Rückgängig".
        for (const QAction* action : menu->actions())
            texts << action->text().section(QLatin1Char('\t'), 0, 0);  // without the shortcut
    }
    EXPECT_TRUE(texts.contains(QString::fromUtf8("Alles auswählen"))) << texts.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(texts.contains(QString::fromUtf8("&Rückgängig"))) << texts.join(QStringLiteral(" | ")).toStdString();
    Stop();
}

TEST_F(GermanTextsTest, TheObjectDialogsDeleteQuestionAsksInGerman)
{
    Frame().OnCommand(ID_SETTINGS_OBJECTS);
    CDlgObjectSettings& dialog = Frame().m_dlgObjectSettings;
    auto* list = dialog.findChild<QComboBox*>(QStringLiteral("ctl1068"));
    list->setCurrentIndex(list->findText(QStringLiteral("grundplatte")));

    QStringList buttons;
    // Set up before the click, because the question is modal: the click returns only once this
    // handler has noted the texts and pressed Cancel.
    WhenModalShows<QMessageBox>([&buttons](QMessageBox* box) {
        for (const QAbstractButton* button : box->buttons())
            buttons << button->text();
        box->button(QMessageBox::Cancel)->click();
    });
    dialog.findChild<QPushButton*>(QStringLiteral("ctl%1").arg(CDlgObjectSettings::IDC_DELETE))->click();

    // Sorted on both sides, since the order of a message box's buttons depends on the platform's
    // style.
    EXPECT_EQ(Sorted(buttons), Sorted({QStringLiteral("&Ja"), QStringLiteral("&Nein"), QStringLiteral("Abbrechen")}));
    EXPECT_NE(FindObject("grundplatte"), nullptr) << "Abbrechen keeps the object";
    Stop();
}
