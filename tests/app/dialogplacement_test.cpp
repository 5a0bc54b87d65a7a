// Where the dialogs of the running program open, under a real window manager
// on one display of 1920 by 1080: modal ones over the picture of the hexapod,
// modeless ones beside the main window, and where the user left them, also
// after a restart.

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>

#include "appfixture.h"
#include "dialogs/modelessdialog.h"
#include "support/polluntil.h"

namespace {

// Within a pixel or two: the window manager's border is not known until the
// window is framed, and is taken to be that of the main window.
constexpr int kSlack = 2;

bool Near(const QPoint& a, const QPoint& b)
{
    return std::abs(a.x() - b.x()) <= kSlack && std::abs(a.y() - b.y()) <= kSlack;
}

class DialogPlacementTest : public CAppFixture {
protected:
    void SetUp() override { CopyDemo(); }
    void TearDown() override
    {
        if (m_app)
            Stop();
    }

    bool StartAndShow()
    {
        return Start() && WaitUntil([this] { return Framed(Frame()); });
    }

    // Shown, and framed by the window manager.
    static bool Framed(QWidget& window)
    {
        return window.isVisible() && window.windowHandle() && window.windowHandle()->isExposed() &&
               window.frameGeometry() != window.geometry();
    }

    // Puts the main window's client area there (a smaller window leaves
    // room beside it) and waits until the window manager has done so.
    bool PlaceMainWindow(const QRect& client)
    {
        Frame().setGeometry(client);
        return WaitUntil([&] { return Frame().geometry() == client && Framed(Frame()); });
    }

    // Opens a modeless dialog by its command and returns its frame once the
    // window manager has framed it at its place (the top left corner for a
    // frame of that size; anywhere when none is given): the window manager
    // may report a first frame before the program's move reaches it. When it
    // never gets there, the frame as it is then.
    using Place = std::function<QPoint(const QRect& frame)>;
    QRect Open(int nCommand, CModelessDialog& dialog, const Place& place = &QRect::topLeft)
    {
        Frame().OnCommand(nCommand);
        WaitUntil([&] {
            const QRect frame = dialog.frameGeometry();
            return Framed(dialog) && Near(frame.topLeft(), place(frame));
        });
        EXPECT_TRUE(Framed(dialog)) << nCommand;
        return dialog.frameGeometry();
    }

    QRect HexapodPicture()
    {
        QWidget* view = Frame().centralWidget();
        return QRect(view->mapToGlobal(QPoint(0, 0)), view->size());
    }
};

// Waits from the event loop for the next modal dialog, notes its frame once
// the window manager has framed it where it is expected to be (the window
// manager may report a first frame before the program's move reaches it),
// and closes it (Cancel).
class CModalFrame {
public:
    explicit CModalFrame(std::function<QPoint()> expectedCentre)
    {
        m_since.start();
        QObject::connect(&m_timer, &QTimer::timeout, [this, expectedCentre] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            const bool bFramed = dialog && dialog->windowHandle() && dialog->windowHandle()->isExposed()
                                 && dialog->frameGeometry() != dialog->geometry();
            if (bFramed)
                frame = dialog->frameGeometry();
            const bool bThere = bFramed && Near(frame->center(), expectedCentre());
            // A window manager that never frames it there must not hang the
            // test: the dialog is closed all the same, its last frame noted.
            const bool bGivenUp = dialog && m_since.elapsed() > kHangTimeout.count();
            if (!bThere && !bGivenUp)
                return;
            m_timer.stop();
            dialog->reject();
        });
        m_timer.start(5);
    }

    std::optional<QRect> frame;

private:
    QTimer m_timer;
    QElapsedTimer m_since;
};

}  // namespace

TEST_F(DialogPlacementTest, ModalDialogsOpenCentredOverTheHexapod)
{
    ASSERT_TRUE(StartAndShow());
    // Room to the right of the main window: the object dialog opens there,
    // far from the middle of the picture.
    ASSERT_TRUE(PlaceMainWindow(QRect(40, 80, 900, 700)));
    CDlgObjectSettings& objects = Frame().m_dlgObjectSettings;
    Open(ID_SETTINGS_OBJECTS, objects);
    auto* list = objects.findChild<QComboBox*>(QStringLiteral("ctl1068"));
    list->setCurrentIndex(list->findText(QStringLiteral("grundplatte")));
    auto click = [&objects](int nId) {
        return [&objects, nId] { objects.findChild<QPushButton*>(QStringLiteral("ctl%1").arg(nId))->click(); };
    };

    struct row {
        const char* what;
        std::function<void()> open;
    };
    const row rows[] = {
        {"about box", [this] { Frame().OnCommand(ID_APP_ABOUT); }},
        {"delete question of the object dialog", click(CDlgObjectSettings::IDC_DELETE)},
        {"add dialog of the object dialog", click(1108)},
    };
    for (const row& r : rows) {
        CModalFrame modal([this] { return HexapodPicture().center(); });
        r.open();
        ASSERT_TRUE(modal.frame) << r.what;
        const QPoint centre = HexapodPicture().center();
        EXPECT_NEAR(modal.frame->center().x(), centre.x(), kSlack) << r.what;
        EXPECT_NEAR(modal.frame->center().y(), centre.y(), kSlack) << r.what;
    }
}

TEST_F(DialogPlacementTest, ModelessDialogsOpenBesideTheMainWindowWhereThereIsRoom)
{
    ASSERT_TRUE(StartAndShow());
    enum class Side { Right, Left, Over };
    struct row {
        const char* what;
        QRect mainClient;
        int nCommand;
        CModelessDialog& dialog;
        Side side;
    };
    const row rows[] = {
        {"room on the right", QRect(40, 80, 900, 700), ID_SETTINGS_LIGHT, Frame().m_dlgLightSettings, Side::Right},
        {"room only on the left", QRect(1000, 80, 880, 700), ID_SETTINGS_SCENE, Frame().m_dlgSceneSettings, Side::Left},
        {"no room", QRect(100, 80, 1720, 900), ID_SETTINGS_VIEWPOINTS, Frame().m_dlgSceneNavigation, Side::Over},
    };
    for (const row& r : rows) {
        ASSERT_TRUE(PlaceMainWindow(r.mainClient)) << r.what;
        const QRect main = Frame().frameGeometry();
        const QRect dialog = Open(r.nCommand, r.dialog, [&r, main](const QRect& frame) {
            switch (r.side) {
            case Side::Right:
                return QPoint(main.right() + 1, main.top());
            case Side::Left:
                return QPoint(main.left() - frame.width(), main.top());
            case Side::Over:
                break;
            }
            return main.center() - (frame.center() - frame.topLeft());
        });
        switch (r.side) {
        case Side::Right:
            EXPECT_NEAR(dialog.left(), main.right() + 1, kSlack) << r.what;
            EXPECT_NEAR(dialog.top(), main.top(), kSlack) << r.what;
            break;
        case Side::Left:
            EXPECT_NEAR(dialog.right() + 1, main.left(), kSlack) << r.what;
            EXPECT_NEAR(dialog.top(), main.top(), kSlack) << r.what;
            break;
        case Side::Over:
            EXPECT_NEAR(dialog.center().x(), main.center().x(), kSlack) << r.what;
            EXPECT_NEAR(dialog.center().y(), main.center().y(), kSlack) << r.what;
            break;
        }
    }
}

TEST_F(DialogPlacementTest, ADialogOpensWhereTheUserLeftItAlsoAfterARestart)
{
    ASSERT_TRUE(StartAndShow());
    CModelessDialog* dialog = &Frame().m_dlgLightSettings;
    Open(ID_SETTINGS_LIGHT, *dialog);
    const QPoint place(1300, 200);
    dialog->move(place);
    ASSERT_TRUE(WaitUntil([&] { return dialog->frameGeometry().topLeft() == place; }));

    // Closed and opened again in the same run.
    Frame().OnCommand(ID_SETTINGS_LIGHT);
    ASSERT_FALSE(dialog->isVisible());
    EXPECT_EQ(Open(ID_SETTINGS_LIGHT, *dialog, [place](const QRect&) { return place; }).topLeft(), place);

    Stop();
    EXPECT_NE(ReadTextFile(Ini()).find("[dialogs]\r\ndlg134=1300,200\r\n"), std::string::npos);

    ASSERT_TRUE(StartAndShow());
    dialog = &Frame().m_dlgLightSettings;
    EXPECT_EQ(Open(ID_SETTINGS_LIGHT, *dialog, [place](const QRect&) { return place; }).topLeft(), place);
}

TEST_F(DialogPlacementTest, AStoredPlaceOffEveryScreenIsIgnored)
{
    const std::string original = ReadTextFile(Ini());
    for (const char* stored : {"5000,5000", "-3000,200", "300,-900", "links oben"}) {
        WriteTextFile(Ini(), original + "[dialogs]\r\ndlg134=" + stored + "\r\n");
        ASSERT_TRUE(StartAndShow()) << stored;
        ASSERT_TRUE(PlaceMainWindow(QRect(40, 80, 900, 700))) << stored;
        const QRect main = Frame().frameGeometry();
        const QRect dialog = Open(ID_SETTINGS_LIGHT, Frame().m_dlgLightSettings,
                                  [main](const QRect&) { return QPoint(main.right() + 1, main.top()); });
        EXPECT_NEAR(dialog.left(), main.right() + 1, kSlack) << stored;
        EXPECT_NEAR(dialog.top(), main.top(), kSlack) << stored;
        Stop();
    }
}
