#include "dialogs/dataexchange.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>

#include "fakemessagebox.h"
#include "qtapp.h"

TEST(DataExchangeText, ReadsTheLongestLeadingNumber)
{
    struct Case {
        const char* text;
        bool isNumber;
        float value;
    };
    const Case cases[] = {
        {"12,5", true, 12.0f},  // a decimal comma ends the number in any locale
        {"12.5", true, 12.5f},
        {"  -3.25xyz", true, -3.25f},
        {"\t+.5", true, 0.5f},
        {"7.", true, 7.0f},
        {"1e3", true, 1000.0f},
        {"2e", true, 2.0f},  // an exponent without digits is not part of the number
        {"1.5E-2 mm", true, 0.015f},
        {"", false, 0.0f},
        {"abc", false, 0.0f},
        {"-", false, 0.0f},
        {".", false, 0.0f},
        {"- 5", false, 0.0f},
        {"nan", false, 0.0f},
        {"inf", false, 0.0f},
    };
    for (const Case& c : cases) {
        float value = -99.0f;
        EXPECT_EQ(ReadLeadingFloat(c.text, value), c.isNumber) << c.text;
        if (c.isNumber)
            EXPECT_FLOAT_EQ(value, c.value) << c.text;
        else
            EXPECT_EQ(value, -99.0f) << c.text << ": a failed reading leaves the field alone";
    }
}

TEST(DataExchangeText, ReadsIntegersAsDecimalText)
{
    struct Case {
        const char* text;
        bool isNumber;
        int value;
    };
    const Case cases[] = {
        {"10", true, 10},     {"  -7", true, -7}, {"+3", true, 3},  {"12.9", true, 12},
        {"25ms", true, 25},   {"abc", false, 0},  {"", false, 0},   {"-", false, 0},
        {"99999999999", true, 2147483647},
    };
    for (const Case& c : cases) {
        int value = -99;
        EXPECT_EQ(ReadLeadingInt(c.text, value), c.isNumber) << c.text;
        EXPECT_EQ(value, c.isNumber ? c.value : -99) << c.text;
    }
}

TEST(DataExchangeText, ShowsFloatsWithSixSignificantDigits)
{
    const std::pair<float, const char*> cases[] = {
        {0.25f, "0.25"}, {12.5f, "12.5"}, {-3.0f, "-3"}, {1234567.0f, "1.23457e+06"},
        {0.1f, "0.1"},   {1.0f / 3.0f, "0.333333"},      {0.0f, "0"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(FormatDialogFloat(value), text) << value;
}

namespace {

// A dialog with three float edits 1001-1003 and an integer edit 1004.
struct DialogWithEdits {
    DialogWithEdits()
    {
        for (int id = 1001; id <= 1004; ++id) {
            auto* edit = new QLineEdit(&dialog);
            edit->setObjectName(QStringLiteral("ctl%1").arg(id));
        }
    }
    QLineEdit* Edit(int id) { return dialog.findChild<QLineEdit*>(QStringLiteral("ctl%1").arg(id)); }

    void Exchange(bool save)
    {
        CDataExchange dx(&dialog, save);
        dx.Float(1001, a);
        dx.Float(1002, b);
        dx.Float(1003, c);
        dx.Int(1004, n);
        failed = dx.Failed();
    }

    QApplication& app = TheQtApp();
    QDialog dialog;
    float a = 1.5f, b = 2.5f, c = 3.5f;
    int n = 10;
    bool failed = false;
};

}  // namespace

TEST(DataExchange, ShowsFieldsInTheirControlsAndReadsThemBack)
{
    CFakeMessageBox messages;
    DialogWithEdits d;
    d.Exchange(false);
    EXPECT_EQ(d.Edit(1001)->text(), "1.5");
    EXPECT_EQ(d.Edit(1004)->text(), "10");

    d.Edit(1002)->setText("12,5");
    d.Edit(1004)->setText("25");
    d.Exchange(true);
    EXPECT_FALSE(d.failed);
    EXPECT_FLOAT_EQ(d.b, 12.0f);
    EXPECT_EQ(d.n, 25);
    EXPECT_EQ(messages.Count(), 0u);
}

TEST(DataExchange, StopsAtTheFirstFieldWithoutANumber)
{
    struct Case {
        int badId;
        const char* message;
    };
    const Case cases[] = {
        {1002, "Geben Sie eine Zahl ein."},
        {1004, "Geben Sie eine ganze Zahl ein."},
    };
    for (const Case& c : cases) {
        CFakeMessageBox messages;
        DialogWithEdits d;
        d.dialog.show();
        d.Edit(1001)->setText("7");
        d.Edit(1002)->setText("8");
        d.Edit(1003)->setText("9");
        d.Edit(1004)->setText("11");
        d.Edit(c.badId)->setText("abc");
        d.Exchange(true);

        EXPECT_TRUE(d.failed);
        ASSERT_EQ(messages.Count(), 1u) << c.badId;
        EXPECT_EQ(messages.Messages()[0].text, c.message);
        EXPECT_FLOAT_EQ(d.a, 7.0f) << "a field before the bad one has its new value";
        EXPECT_EQ(d.b, c.badId == 1002 ? 2.5f : 8.0f);
        EXPECT_EQ(d.c, c.badId == 1002 ? 3.5f : 9.0f) << "a field after the bad one keeps its old value";
        EXPECT_EQ(d.n, 10);
        EXPECT_EQ(d.dialog.focusWidget(), d.Edit(c.badId));
    }
}
