#include "dialogs/dataexchange.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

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
        {"12,5", true, 12.5f},  // the German decimal comma, in any locale
        {"12.5", true, 12.5f},
        {"-0,25 cm", true, -0.25f},
        {",5", true, 0.5f},
        {"1,5e2", true, 150.0f},
        {"12,5,3", true, 12.5f},  // one decimal point; the rest is ignored
        {"1.5,3", true, 1.5f},
        {"  -3.25xyz", true, -3.25f},
        {"\t+.5", true, 0.5f},
        {"7.", true, 7.0f},
        {"1e3", true, 1000.0f},
        {"2e", true, 2.0f},  // an exponent without digits is not part of the number
        {"1.5E-2 mm", true, 0.015f},
        {"", false, 0.0f},
        {",", false, 0.0f},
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
        {"10", true, 10},     {"  -7", true, -7}, {"+3", true, 3},  {"25ms", true, 25},
        {"12 ,5", true, 12},  {"abc", false, 0},  {"", false, 0},   {"-", false, 0},
        {"99999999999", true, 2147483647},
        // A fraction is no whole number: not 12 silently.
        {"12,5", false, 0},   {"12.9", false, 0}, {"-3,", false, 0},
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
    EXPECT_FLOAT_EQ(d.b, 12.5f);
    EXPECT_EQ(d.n, 25);
    EXPECT_EQ(messages.Count(), 0u);
}

// A text that is no number, a fraction in an integer field, and a float
// that is not finite or beyond any field's magnitude all count as no number.
TEST(DataExchange, StopsAtTheFirstFieldWithoutANumber)
{
    const char* const kNoNumber = "Geben Sie eine Zahl ein.";
    const char* const kNoInteger = "Geben Sie eine ganze Zahl ein.";
    struct Case {
        int badId;
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {1002, "abc", kNoNumber},     {1002, "1e39", kNoNumber},   // infinite as a float
        {1002, "-1e39", kNoNumber},   {1002, "1e30", kNoNumber},   // finite, absurd
        {1002, "1000,5", kNoNumber},  {1002, "-1001", kNoNumber},  // beyond 10 m
        {1004, "abc", kNoInteger},    {1004, "12,5", kNoInteger},
        {1004, "12.5", kNoInteger},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CFakeMessageBox messages;
        DialogWithEdits d;
        d.dialog.show();
        d.Edit(1001)->setText("7");
        d.Edit(1002)->setText("8");
        d.Edit(1003)->setText("9");
        d.Edit(1004)->setText("11");
        d.Edit(c.badId)->setText(c.text);
        d.Exchange(true);

        EXPECT_TRUE(d.failed);
        ASSERT_EQ(messages.Count(), 1u) << c.badId;
        EXPECT_EQ(messages.Messages()[0].text, c.message);
        EXPECT_FLOAT_EQ(d.a, 7.0f) << "a field before the bad one has its new value";
        EXPECT_EQ(d.b, c.badId == 1002 ? 2.5f : 8.0f);
        EXPECT_EQ(d.c, c.badId == 1002 ? 3.5f : 9.0f) << "a field after the bad one keeps its old value";
        EXPECT_EQ(d.n, 10);
        EXPECT_EQ(d.dialog.focusWidget(), d.Edit(c.badId));
        EXPECT_EQ(d.Edit(c.badId)->selectedText().toStdString(), c.text) << "ready to be typed over";
    }
}

TEST(DataExchange, TakesEveryFiniteValueUpToTheLargestAFieldHolds)
{
    const std::pair<const char*, float> cases[] = {
        {"1000", 1000.0f}, {"-1000", -1000.0f}, {"999,5", 999.5f}, {"1e3", 1000.0f}, {"1e-30", 1e-30f},
    };
    CFakeMessageBox messages;
    for (const auto& [text, value] : cases) {
        DialogWithEdits d;
        d.Exchange(false);
        d.Edit(1002)->setText(text);
        d.Exchange(true);
        EXPECT_FALSE(d.failed) << text;
        EXPECT_FLOAT_EQ(d.b, value) << text;
    }
    EXPECT_EQ(messages.Count(), 0u);
}

// A field whose text is left as it was shown gives back the exact value it
// was shown for, though the text holds six digits or fewer decimals; a text
// the user changed is read as it stands.
TEST(DataExchange, AFieldLeftAsShownKeepsItsValueBitForBit)
{
    struct Case {
        float value;
        int decimals;  // -1: six significant digits
        const char* shown;
        const char* typed;  // nullptr: left as shown
        float read;
    };
    const Case cases[] = {
        {-5.142f, 2, "-5.14", nullptr, -5.142f},
        {6.128f, 2, "6.13", nullptr, 6.128f},
        {0.75f, 1, "0.8", nullptr, 0.75f},
        {1.0f / 3.0f, -1, "0.333333", nullptr, 1.0f / 3.0f},
        {1234567.89f, -1, "1.23457e+06", nullptr, 1234567.89f},
        {0.1f + 1e-8f, -1, "0.1", nullptr, 0.1f + 1e-8f},
        {-5.142f, 2, "-5.14", "-5.13", -5.13f},
        {1.0f / 3.0f, -1, "0.333333", "0.333333 ", 0.333333f},
        {6.128f, 2, "6.13", "7,5", 7.5f},
        // Beyond what a field takes when typed, but it came from the model.
        {5000.0f, -1, "5000", nullptr, 5000.0f},
    };
    CFakeMessageBox messages;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        TheQtApp();
        QDialog dialog;
        auto* edit = new QLineEdit(&dialog);
        edit->setObjectName(QStringLiteral("ctl1001"));
        float value = c.value;
        {
            CDataExchange dx(&dialog, false);
            dx.Float(1001, value, c.decimals);
        }
        EXPECT_EQ(edit->text().toStdString(), c.shown);
        if (c.typed)
            edit->setText(QString::fromUtf8(c.typed));
        // The exchange runs both ways more than once, as a dialog's refresh does.
        for (int pass = 0; pass < 2; ++pass) {
            CDataExchange read(&dialog, true);
            read.Float(1001, value, c.decimals);
            EXPECT_FALSE(read.Failed());
            EXPECT_EQ(std::bit_cast<std::uint32_t>(value), std::bit_cast<std::uint32_t>(c.read))
                << value << " read, " << c.read << " expected";
        }
    }
    EXPECT_EQ(messages.Count(), 0u);
}

// A number outside a field's range is refused like a text that is no
// number: its message, the focus on it with its text selected, the field
// and the later ones keep their values. The bounds themselves are allowed.
TEST(DataExchange, RefusesANumberOutsideTheFieldsRange)
{
    const char* const kFloatRange = "Geben Sie eine Zahl zwischen 0 und 10 ein.";
    const char* const kIntRange = "Geben Sie eine ganze Zahl zwischen 0 und 1000 ein.";
    struct Case {
        int id;
        const char* text;
        const char* message;  // nullptr: accepted
    };
    const Case cases[] = {
        {1001, "-1", kFloatRange},
        {1001, "10.5", kFloatRange},
        {1001, "1e39", kFloatRange},  // infinite as a float
        {1001, "0", nullptr},
        {1001, "10", nullptr},
        {1001, "x", "Geben Sie eine Zahl ein."},
        {1004, "99999999999", kIntRange},
        {1004, "1001", kIntRange},
        {1004, "-3", kIntRange},
        {1004, "0", nullptr},
        {1004, "1000", nullptr},
        {1004, "", "Geben Sie eine ganze Zahl ein."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CFakeMessageBox messages;
        DialogWithEdits d;
        d.dialog.show();
        d.Edit(1001)->setText("7");
        d.Edit(1004)->setText("11");
        d.Edit(1002)->setText("8");
        d.Edit(c.id)->setText(QString::fromUtf8(c.text));

        CDataExchange dx(&d.dialog, true);
        dx.Float(1001, d.a, 0.0f, 10.0f);
        dx.Int(1004, d.n, 0, 1000);
        dx.Float(1002, d.b);
        if (!c.message) {
            EXPECT_FALSE(dx.Failed());
            EXPECT_EQ(messages.Count(), 0u);
            EXPECT_EQ(c.id == 1001 ? d.a : static_cast<float>(d.n), std::stof(c.text));
            continue;
        }
        EXPECT_TRUE(dx.Failed());
        EXPECT_EQ(dx.OutOfRange(), std::string(c.message).find("zwischen") != std::string::npos);
        ASSERT_EQ(messages.Count(), 1u);
        EXPECT_EQ(messages.Messages()[0].text, c.message);
        EXPECT_EQ(d.a, c.id == 1001 ? 1.5f : 7.0f);
        EXPECT_EQ(d.n, 10);
        EXPECT_EQ(d.b, 2.5f) << "a field after the refused one keeps its value";
        EXPECT_EQ(d.dialog.focusWidget(), d.Edit(c.id));
        EXPECT_EQ(d.Edit(c.id)->selectedText().toStdString(), c.text);
    }
}
