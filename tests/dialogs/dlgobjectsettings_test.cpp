// The object dialogs against the demo hexapod's objects and one passive
// object of its scene.

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "demomodelfixture.h"
#include "dialogs/dlgobjectsettings.h"
#include "support/whenmodal.h"

namespace {

// Adds one passive object, "grundplatte", to the demo model and opens the settings dialog on both.
// The helpers work the dialog through its widgets, as a user would, and the tests then look at the
// objects, the list and the ini.
class ObjectDialogTest : public CDemoModelTest {
protected:
    void SetUp() override
    {
        CDemoModelTest::SetUp();
        // No separate call registers the object, yet FindObject is expected to find it by its
        // name. After a delete answered with Yes, m_pGround must not be used any more.
        m_pGround = new COpenGLObject("grundplatte", "passiv");
        m_pGround->SetColor(0.33f, 0.66f, 1.0f, 1.0f);
        // This gives the object a section of its own in the ini, so the delete test can see the
        // section stay or go.
        m_ini.SetString("grundplatte", "color", "0.33,0.66,1", true);
    }
    void TearDown() override
    {
        // The dialog is closed before the base class takes down its part, the reverse of the order
        // in SetUp.
        m_dialog.CloseWindow();
        CDemoModelTest::TearDown();
    }

    QComboBox* List() { return Control<QComboBox>(m_dialog, CDlgObjectSettings::IDC_OBJECT_LIST); }
    // The edit numbered nId that the dialog's own window shows, whatever
    // other windows hold a control of that number.
    QLineEdit* ShownEdit(int nId)
    {
        // A number alone is not unique: 1111 is a colour edit here and also the name edit of the
        // add dialog. findChildren searches all levels below the dialog, so the edit's window
        // decides which one counts.
        for (QLineEdit* edit : m_dialog.findChildren<QLineEdit*>(QStringLiteral("ctl%1").arg(nId)))
            if (edit->window() == &m_dialog)
                return edit;
        return nullptr;
    }
    QStringList Names()
    {
        QStringList names;
        for (int i = 0; i < List()->count(); ++i)
            names << List()->itemText(i);
        return names;
    }
    // findText gives the first match, or -1 for an unknown name, which would leave nothing
    // selected. Qt reports a change only if the index really differs.
    void Select(const char* name) { List()->setCurrentIndex(List()->findText(QString::fromUtf8(name))); }
    void Click(int nId) { Control<QPushButton>(m_dialog, nId)->click(); }
    // "Add Obj." with the name typed into dialog 137 and OK.
    void AddObject(const char* name)
    {
        // The callback must be set before the click, because the click does not return until the
        // modal dialog has been answered.
        WhenModalShows<CDlgObjectAdd>([name](CDlgObjectAdd* add) {
            add->findChild<QLineEdit*>(QStringLiteral("ctl1111"))->setText(QString::fromUtf8(name));
            add->findChild<QPushButton*>(QStringLiteral("ctl1"))->click();
        });
        Click(CDlgObjectSettings::IDC_ADD);
    }
    // "Delete Obj." answered with the button; the question's caption and text.
    std::pair<QString, QString> DeleteObject(QMessageBox::StandardButton answer)
    {
        // The callback fills this local by reference while Click is still running, so the pair is
        // complete when it is returned.
        std::pair<QString, QString> shown;
        WhenModalShows<QMessageBox>([&shown, answer](QMessageBox* box) {
            shown = {box->windowTitle(), box->text()};
            EXPECT_EQ(box->icon(), QMessageBox::Information);
            EXPECT_EQ(box->standardButtons(), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            box->button(answer)->click();
        });
        Click(CDlgObjectSettings::IDC_DELETE);
        return shown;
    }

    COpenGLObject* m_pGround = nullptr;
    CDlgObjectSettings m_dialog;
};

}  // namespace

TEST_F(ObjectDialogTest, OwnedObjectsKeepTheirPoseAndCannotBeDeleted)
{
    m_dialog.OpenWindow();
    EXPECT_EQ(List()->currentText(), Names().first());
    struct row {
        const char* name;
        bool bPassive;
    };
    for (const row& r : {row{"plattform_object", false}, row{"servo3_angle", false}, row{"grundplatte", true}}) {
        SCOPED_TRACE(r.name);
        Select(r.name);
        // The first list of controls follows the kind of object, on for "grundplatte" and off for
        // the two that belong to the hexapod. The second list stays enabled for all three.
        for (int id : {1080, 1081, 1082, 1086, 1087, 1088, 1109})
            EXPECT_EQ(Control(m_dialog, id)->isEnabled(), r.bPassive) << id;
        for (int id : {1068, 1083, 1084, 1085, 1089, 1090, 1091, 1110, 1111, 1112, 1113, 1103, 1104, 1105, 1106, 1092, 1108})
            EXPECT_TRUE(Control(m_dialog, id)->isEnabled()) << id;
    }
}

TEST_F(ObjectDialogTest, TheColourShowsToOneDecimalAndUpdateKeepsWhatWasNotEdited)
{
    // These values have more digits than the edits show: 0.314 appears as "0.3" and 0.666 as
    // "0.7". An update that read every edit back would change the colour to the rounded numbers.
    m_pGround->SetColor(0.314f, 0.666f, 1.0f, 1.0f);
    m_pGround->SetPositionOffset({0.125f, -5.142f, 6.128f});
    // A copy taken before the dialog opens, to compare with after the update.
    const std::array<float, 4> color = m_pGround->GetColor();
    m_dialog.OpenWindow();
    Select("grundplatte");
    EXPECT_EQ(Text(m_dialog, 1110), "0.3");
    EXPECT_EQ(Text(m_dialog, 1111), "0.7");
    EXPECT_EQ(Text(m_dialog, 1112), "1");
    EXPECT_EQ(Text(m_dialog, 1113), "1");
    Type(m_dialog, 1080, "4.5");
    // Return acts as the Update button here. Only edit 1080, the x of the position, was typed
    // into.
    QTest::keyClick(&m_dialog, Qt::Key_Return);
    // Bit for bit: only the edited field changes.
    EXPECT_EQ(m_pGround->GetColor(), color);
    EXPECT_EQ(m_pGround->GetPositionOffset().y, -5.142f);
    EXPECT_EQ(m_pGround->GetPositionOffset().z, 6.128f);
    EXPECT_FLOAT_EQ(m_pGround->GetPosition().x, 4.5f);
}

TEST_F(ObjectDialogTest, EveryColourEditShowsTheSelectedObjectAndUpdateAppliesIt)
{
    // The platform's four values differ from everything typed below, so a text left over from the
    // other object would be noticed.
    FindObject("plattform_object")->SetColor(0.2f, 0.4f, 0.6f, 0.8f);
    m_dialog.OpenWindow();
    struct row {
        int nId;
        const char* typed;
        float value;
        const char* shownForPlattform;
    };
    // The row's index is also the index of the colour component. The second row types 0.9 into
    // 1111, expects it in GetColor()[1], and then expects "0.4" when the platform is selected.
    const row rows[] = {
        {1110, "0.1", 0.1f, "0.2"}, {1111, "0.9", 0.9f, "0.4"}, {1112, "0.3", 0.3f, "0.6"}, {1113, "0.5", 0.5f, "0.8"}};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const row& r = rows[i];
        SCOPED_TRACE(r.nId);
        Select("grundplatte");
        // ShownEdit gives null if the dialog's own window has no such edit, and the next lines use
        // the pointer.
        ASSERT_NE(ShownEdit(r.nId), nullptr);
        ShownEdit(r.nId)->setText(QString::fromUtf8(r.typed));
        Click(CDlgObjectSettings::IDC_UPDATE);
        EXPECT_FLOAT_EQ(m_pGround->GetColor()[i], r.value);
        EXPECT_EQ(ShownEdit(r.nId)->text().toStdString(), r.typed);
        // Another object shows its own value, not what was typed.
        Select("plattform_object");
        EXPECT_EQ(ShownEdit(r.nId)->text().toStdString(), r.shownForPlattform);
    }
    EXPECT_EQ(m_box.Count(), 0u);
}

TEST_F(ObjectDialogTest, TheSwitchesActAtOnce)
{
    m_dialog.OpenWindow();
    Select("grundplatte");
    ASSERT_TRUE(m_pGround->GetShowOrigin());
    // click() toggles the box as a user does, and no Update follows, so the object must have
    // changed by the time it returns.
    Control<QCheckBox>(m_dialog, CDlgObjectSettings::IDC_SHOW_ORIGIN)->click();
    EXPECT_FALSE(m_pGround->GetShowOrigin());
    // The starting state of the geometry switch is not assumed; the test only asks that the click
    // turns it round.
    const bool bGeometry = m_pGround->GetShowGeometry();
    Control<QCheckBox>(m_dialog, CDlgObjectSettings::IDC_SHOW_GEOMETRY)->click();
    EXPECT_NE(m_pGround->GetShowGeometry(), bGeometry);
}

TEST_F(ObjectDialogTest, AddCreatesAGreyObjectAtTheOriginAndSelectsIt)
{
    m_dialog.OpenWindow();
    AddObject("Tisch");
    COpenGLObject* table = FindObject("Tisch");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetType(), "passiv");
    EXPECT_EQ(table->GetPosition(), Vector3{});
    EXPECT_EQ(table->GetOrientation(), Vector3{});
    EXPECT_EQ(table->GetPositionOffset(), Vector3{});
    EXPECT_EQ(table->GetOrientationOffset(), Vector3{});
    // 0.5 and 1 are exact as floats, so the arrays can be compared directly.
    const std::array<float, 4> grey{0.5f, 0.5f, 0.5f, 1.0f};
    EXPECT_EQ(table->GetColor(), grey);
    EXPECT_TRUE(table->GetShowOrigin());
    EXPECT_FALSE(table->GetShowGeometry());
    EXPECT_EQ(List()->currentText(), QStringLiteral("Tisch"));
    // Every field of the new object holds a number: nothing to complain about.
    EXPECT_EQ(m_box.Count(), 0u);
    // The list must already be in order without regard to case, so sorting a copy must change
    // nothing.
    QStringList sorted = Names();
    sorted.sort(Qt::CaseInsensitive);
    EXPECT_EQ(Names(), sorted);

    // The same name again: a second object, the name twice in the list.
    AddObject("Tisch");
    EXPECT_EQ(Names().count(QStringLiteral("Tisch")), 2);
    // FindObject returns a single object, so a second one of the same name only shows by counting
    // in theObjects.
    EXPECT_EQ(std::count_if(theObjects.begin(), theObjects.end(),
                            [](const COpenGLObject* o) { return o->GetName() == "Tisch"; }),
              2);
}

TEST_F(ObjectDialogTest, TheAddDialogTakesTwentyCharactersAndAnEmptyNameCreatesNothing)
{
    m_dialog.OpenWindow();
    const std::size_t count = theObjects.size();
    WhenModalShows<CDlgObjectAdd>([](CDlgObjectAdd* add) {
        auto* edit = add->findChild<QLineEdit*>(QStringLiteral("ctl1111"));
        // The 26 letters are sent key by key, and the edit must stop at "t", the twentieth.
        QTest::keyClicks(edit, QStringLiteral("abcdefghijklmnopqrstuvwxyz"));
        EXPECT_EQ(edit->text(), QStringLiteral("abcdefghijklmnopqrst"));
        edit->clear();
        add->findChild<QPushButton*>(QStringLiteral("ctl1"))->click();
    });
    Click(CDlgObjectSettings::IDC_ADD);
    EXPECT_EQ(theObjects.size(), count);

    // This time the name is valid and button 2 is pressed, so only the cancelling can be the
    // reason that no object appears.
    WhenModalShows<CDlgObjectAdd>([](CDlgObjectAdd* add) {
        add->findChild<QLineEdit*>(QStringLiteral("ctl1111"))->setText(QStringLiteral("Stuhl"));
        add->findChild<QPushButton*>(QStringLiteral("ctl2"))->click();
    });
    Click(CDlgObjectSettings::IDC_ADD);
    EXPECT_EQ(FindObject("Stuhl"), nullptr);
}

TEST_F(ObjectDialogTest, DeleteAsksAndOnlyYesRemovesTheObjectAndItsSection)
{
    m_dialog.OpenWindow();
    Select("grundplatte");
    // No and Cancel must both leave the object, its list entry and its ini section as they were,
    // so the question can be asked again in the second round.
    for (QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Cancel}) {
        const auto [caption, text] = DeleteObject(answer);
        EXPECT_EQ(caption.toStdString(), "Objekt \"grundplatte\" entfernen?");
        EXPECT_EQ(text.toStdString(),
                  "Wollen Sie das Objekt \"grundplatte\" wirklich entfernen?\n\n"
                  "Dieser Vorgang kann nicht rückgängig gemacht werden.\n"
                  "Alle gespeicherten Einstellungen gehen komplett verloren.\n"
                  "Zur Sicherheit können Sie jedoch zuvor eine Kopie der Kelmarind.ini machen.");
        EXPECT_EQ(FindObject("grundplatte"), m_pGround);
        EXPECT_TRUE(Names().contains(QStringLiteral("grundplatte")));
        EXPECT_TRUE(m_ini.SectionExists("grundplatte"));
    }

    DeleteObject(QMessageBox::Yes);
    EXPECT_EQ(FindObject("grundplatte"), nullptr);
    EXPECT_FALSE(Names().contains(QStringLiteral("grundplatte")));
    EXPECT_FALSE(m_ini.SectionExists("grundplatte"));
    // With the selected entry gone, the selection falls back to the first one.
    EXPECT_EQ(List()->currentIndex(), 0);
    EXPECT_EQ(List()->currentText(), Names().first());
}
