#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>

#include "dialogs/aboutdlg.h"
#include "qtapp.h"

TEST(AboutDlg, ShowsVersionAndTheDescriptionReadOnly)
{
    TheQtApp();
    CAboutDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8("Info über Kelmarind"));

    QStringList labels;
    for (const QLabel* label : dlg.findChildren<QLabel*>())
        labels << label->text();
    EXPECT_TRUE(labels.contains("Kelmarind Version 1.01"));

    const std::string fixed =
        "Es ermöglicht die Kopplung von virtuellem Modell und realer Maschine am Beispiel einer "
        "Parallelkinematik. Eine Anpassung an geänderte Geometrie sowie an andere Kinematikkonzepte ist möglich.";
    const std::size_t gap = dlg.m_strInfo.find("\r\n\r\n");
    ASSERT_NE(gap, std::string::npos);
    const std::string first = dlg.m_strInfo.substr(0, gap);
    EXPECT_EQ(first.substr(first.size() - fixed.size()), fixed);
    const std::string second = dlg.m_strInfo.substr(gap + 4);
    EXPECT_FALSE(second.empty());
    EXPECT_EQ(second.find('\n'), std::string::npos);  // one line

    auto* info = dlg.findChild<QPlainTextEdit*>("ctl1069");
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->isReadOnly());
    EXPECT_NE(info->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_TRUE(info->toPlainText().contains(QString::fromStdString(fixed)));
    EXPECT_FALSE(info->toPlainText().contains('\r'));

    auto* ok = dlg.findChild<QPushButton*>("ctl1");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), "OK");
    EXPECT_TRUE(ok->isDefault());
}

TEST(AboutDlg, OkEndsTheBox)
{
    TheQtApp();
    CAboutDlg dlg;
    dlg.show();
    dlg.findChild<QPushButton*>("ctl1")->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_FALSE(dlg.isVisible());
}
