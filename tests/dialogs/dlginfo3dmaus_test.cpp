/*
 * Shows the 3D mouse info dialog, compares its title, object name and two long label texts with
 * the expected German wording, and checks that OK hides it and that it can be shown again.
 */
#include "dialogs/dlginfo3dmaus.h"

#include <gtest/gtest.h>

#include <string>

#include <QLabel>
#include <QPushButton>

#include "qtapp.h"

TEST(DlgInfo3DMaus, ShowsItsTwoTextsAndOkCloses)
{
    // Qt needs its application object before the first widget is constructed.
    TheQtApp();
    DlgInfo3DMaus dialog;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Info zur 3D-Maus");
    EXPECT_EQ(dialog.objectName().toStdString(), "dlg152");
    // Each label ends with a newline here, so the expected strings, which end in one too, also fix
    // where a label stops.
    std::string texts;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        texts += label->text().toStdString() + "\n";
    EXPECT_NE(texts.find("Bewegen Sie die 3D-Maus entsprechend der Bewegungsart, welche die Plattform ausüben "
                         "soll. Für die Nullstellung wurde die Taste 9 (standardmäßig der *) ausgewählt.\n"),
              std::string::npos)
        << texts;
    EXPECT_NE(texts.find("Das Einstellen der Tastenbelegung, der Schnelligkeit und der Genauigkeit der 3D-Maus "
                         "erfolgt über das 3DxWare Panel, welches bei der Orginalbelegung mit der Taste 4 der "
                         "3D-Maus aufgerufen werden kann.\n"),
              std::string::npos)
        << texts;

    auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("ctl1"));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text().toStdString(), "OK");
    // The click only hides the dialog; the object lives on the stack until the test ends.
    ok->click();
    EXPECT_FALSE(dialog.isVisible());
    // Shown again on the next request.
    dialog.show();
    EXPECT_TRUE(dialog.isVisible());
}
