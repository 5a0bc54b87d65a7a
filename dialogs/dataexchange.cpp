#include "dialogs/dataexchange.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QLineEdit>
#include <QVariant>
#include <QWidget>

#include "config/messagebox.h"
#include "config/numbertext.h"
#include "model/motionlimits.h"
#include "model/posemath.h"

namespace {

const char* const kNoNumber = "Geben Sie eine Zahl ein.";
const char* const kNoInteger = "Geben Sie eine ganze Zahl ein.";

std::string RangeMessage(const char* kind, const std::string& minimum, const std::string& maximum)
{
    return std::string("Geben Sie eine ") + kind + " zwischen " + minimum + " und " + maximum + " ein.";
}

// The largest magnitude a field without a range of its own takes: the
// reach of a desk hexapod in cm, the bound its configuration is read with.
// Angles, factors, colours and increments all lie far below it; a typed
// value beyond it is a slip ("1e39" for "1.39").
constexpr float kLargestFieldValue = kDeskHexapodReach;

// What a control was last given by the exchange: its text and the exact
// value behind it. Kept on the control, so it goes with it.
const char* const kShownText = "dataExchangeText";
const char* const kShownValue = "dataExchangeValue";

bool IsSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsDecimalPoint(char c)
{
    return c == '.' || c == ',';
}

size_t SkipSpace(std::string_view text, size_t i)
{
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    return i;
}

size_t SkipDigits(std::string_view text, size_t i)
{
    while (i < text.size() && IsDigit(text[i]))
        ++i;
    return i;
}

locale_t CLocale()
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return c;
}

}  // namespace

std::string FormatDialogFloat(float value)
{
    return FormatFloat(value, 6);
}

bool ReadLeadingFloat(std::string_view text, float& value)
{
    // The longest leading decimal number: [sign] digits [. digits] [e [sign] digits],
    // with at least one digit in the mantissa. Only decimal text counts: a
    // dialog field has no business holding "nan" or hexadecimal floats.
    // The decimal point may be a comma, as a German user types it.
    size_t i = SkipSpace(text, 0);
    const size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    const size_t intStart = i;
    i = SkipDigits(text, i);
    bool digits = i > intStart;
    size_t decimalPoint = std::string_view::npos;
    if (i < text.size() && IsDecimalPoint(text[i])) {
        decimalPoint = i - start;
        const size_t fracStart = i + 1;
        const size_t fracEnd = SkipDigits(text, fracStart);
        digits = digits || fracEnd > fracStart;
        i = fracEnd;
    }
    if (!digits)
        return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            ++j;
        const size_t expEnd = SkipDigits(text, j);
        if (expEnd > j)
            i = expEnd;
    }
    std::string number(text.substr(start, i - start));
    if (decimalPoint != std::string_view::npos)
        number[decimalPoint] = '.';
    value = static_cast<float>(strtod_l(number.c_str(), nullptr, CLocale()));
    return true;
}

bool ReadLeadingInt(std::string_view text, int& value)
{
    size_t i = SkipSpace(text, 0);
    const size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    const size_t end = SkipDigits(text, i);
    if (end == i)
        return false;
    // "12,5" or "12.5" is no whole number; read as 12 it would set
    // something else than what the user meant.
    if (end < text.size() && IsDecimalPoint(text[end]))
        return false;
    value = ParseInt(text.substr(start));
    return true;
}

CDataExchange::CDataExchange(QWidget* pDialog, bool bSaveAndValidate)
    : m_pDialog(pDialog), m_bSaveAndValidate(bSaveAndValidate)
{
}

QWidget* CDataExchange::Control(int nId) const
{
    return m_pDialog->findChild<QWidget*>(QStringLiteral("ctl%1").arg(nId));
}

std::string CDataExchange::ControlText(QWidget* pControl) const
{
    if (auto* edit = qobject_cast<QLineEdit*>(pControl))
        return edit->text().toStdString();
    if (auto* label = qobject_cast<QLabel*>(pControl))
        return label->text().toStdString();
    return std::string();
}

void CDataExchange::SetControlText(QWidget* pControl, const std::string& text) const
{
    if (auto* edit = qobject_cast<QLineEdit*>(pControl)) {
        // A field with the focus and all its text selected (a field just
        // refused, or one tabbed into) stays so when shown anew: the next
        // key replaces what it shows. The focus of its window: a window may
        // be on its way to becoming the active one.
        const bool bAllSelected = edit->window()->focusWidget() == edit && edit->hasSelectedText()
                                  && edit->selectedText() == edit->text();
        edit->setText(QString::fromStdString(text));
        if (bAllSelected)
            edit->selectAll();
    } else if (auto* label = qobject_cast<QLabel*>(pControl))
        label->setText(QString::fromStdString(text));
}

void CDataExchange::Fail(QWidget* pControl, const std::string& message)
{
    m_bFailed = true;
    ShowMessage(message, MessageIcon::Warning);
    // The box belongs to the active window, this dialog, so the window
    // manager gives the keys back to it when the box closes; the main window
    // must not get them, there they would move the machine. The field to
    // correct gets them, in its own window, made active again in case a
    // window manager chose otherwise.
    QWidget* pWindow = pControl->window();
    if (pWindow->isVisible()) {
        pWindow->raise();
        pWindow->activateWindow();
    }
    pControl->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(pControl))
        edit->selectAll();
}

bool CDataExchange::ReadFloat(QWidget* pControl, float& value, float fLargest)
{
    const std::string text = ControlText(pControl);
    const QVariant shownText = pControl->property(kShownText);
    const QVariant shownValue = pControl->property(kShownValue);
    if (shownText.isValid() && shownValue.isValid() && shownText.toString().toStdString() == text) {
        value = shownValue.value<float>();
        return true;
    }
    // "1e39" is a number as text but infinite as a float.
    if (ReadLeadingFloat(text, value) && std::fabs(value) <= fLargest)
        return true;
    Fail(pControl, kNoNumber);
    return false;
}

void CDataExchange::Float(int nId, float& value, int nDecimals)
{
    QWidget* pControl = Control(nId);
    if (m_bFailed || !pControl)
        return;
    if (!m_bSaveAndValidate) {
        const std::string text = FormatDialogFloat(nDecimals >= 0 ? RoundTo(value, nDecimals) : value);
        SetControlText(pControl, text);
        pControl->setProperty(kShownText, QString::fromStdString(text));
        pControl->setProperty(kShownValue, QVariant::fromValue(value));
        return;
    }
    float read = 0.0f;
    if (ReadFloat(pControl, read, kLargestFieldValue))
        value = read;
}

void CDataExchange::Float(int nId, float& value, float fMinimum, float fMaximum)
{
    QWidget* pControl = Control(nId);
    if (m_bFailed || !pControl)
        return;
    if (!m_bSaveAndValidate) {
        Float(nId, value);
        return;
    }
    // Its range refuses what is not finite, with the range's message.
    float read = 0.0f;
    if (!ReadFloat(pControl, read, std::numeric_limits<float>::infinity()))
        return;
    if (!(read >= fMinimum && read <= fMaximum)) {
        m_bOutOfRange = true;
        Fail(pControl, RangeMessage("Zahl", FormatDialogFloat(fMinimum), FormatDialogFloat(fMaximum)));
        return;
    }
    value = read;
}

void CDataExchange::Int(int nId, int& value)
{
    // Every number an int holds is in range: only "no number" fails.
    Int(nId, value, INT_MIN, INT_MAX);
}

void CDataExchange::Int(int nId, int& value, int nMinimum, int nMaximum)
{
    QWidget* pControl = Control(nId);
    if (m_bFailed || !pControl)
        return;
    if (!m_bSaveAndValidate) {
        SetControlText(pControl, FormatInt(value));
        return;
    }
    int read = 0;
    if (!ReadLeadingInt(ControlText(pControl), read)) {
        Fail(pControl, kNoInteger);
        return;
    }
    // A number beyond what an int holds reads as the int's largest or
    // smallest value, outside every narrower range.
    if (read < nMinimum || read > nMaximum) {
        m_bOutOfRange = true;
        Fail(pControl, RangeMessage("ganze Zahl", FormatInt(nMinimum), FormatInt(nMaximum)));
        return;
    }
    value = read;
}

void CDataExchange::Text(int nId, std::string& value, int nMaxChars)
{
    QWidget* pControl = Control(nId);
    if (m_bFailed || !pControl)
        return;
    if (!m_bSaveAndValidate) {
        if (auto* edit = qobject_cast<QLineEdit*>(pControl); edit && nMaxChars > 0)
            edit->setMaxLength(nMaxChars);
        SetControlText(pControl, value);
        return;
    }
    value = ControlText(pControl);
}

void CDataExchange::Slider(int nId, int& position)
{
    auto* slider = qobject_cast<QAbstractSlider*>(Control(nId));
    if (m_bFailed || !slider)
        return;
    if (m_bSaveAndValidate) {
        position = slider->value();
        return;
    }
    const QSignalBlocker blocker(slider);
    slider->setValue(position);
}

void CDataExchange::ComboIndex(int nId, int& index)
{
    auto* combo = qobject_cast<QComboBox*>(Control(nId));
    if (m_bFailed || !combo)
        return;
    if (m_bSaveAndValidate) {
        index = combo->currentIndex();
        return;
    }
    const QSignalBlocker blocker(combo);
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

void CDataExchange::ComboText(int nId, std::string& text)
{
    auto* combo = qobject_cast<QComboBox*>(Control(nId));
    if (m_bFailed || !combo)
        return;
    if (m_bSaveAndValidate) {
        text = combo->currentIndex() >= 0 ? combo->currentText().toStdString() : std::string();
        return;
    }
    // A text that is not in the list leaves the selection as it is.
    const int index = combo->findText(QString::fromStdString(text), Qt::MatchExactly | Qt::MatchCaseSensitive);
    const QSignalBlocker blocker(combo);
    if (index >= 0)
        combo->setCurrentIndex(index);
}

void CDataExchange::Check(int nId, int& checked)
{
    auto* button = qobject_cast<QAbstractButton*>(Control(nId));
    if (m_bFailed || !button)
        return;
    if (m_bSaveAndValidate) {
        checked = button->isChecked() ? 1 : 0;
        return;
    }
    const QSignalBlocker blocker(button);
    button->setChecked(checked != 0);
}

void CDataExchange::Radio(int nFirstId, int nLastId, int& index)
{
    if (m_bFailed)
        return;
    if (m_bSaveAndValidate) {
        index = -1;
        for (int id = nFirstId; id <= nLastId; ++id) {
            auto* button = qobject_cast<QAbstractButton*>(Control(id));
            if (button && button->isChecked()) {
                index = id - nFirstId;
                break;
            }
        }
        return;
    }
    for (int id = nFirstId; id <= nLastId; ++id) {
        auto* button = qobject_cast<QAbstractButton*>(Control(id));
        if (!button)
            continue;
        const QSignalBlocker blocker(button);
        // Auto-exclusive buttons refuse to be unchecked one by one.
        const bool bExclusive = button->autoExclusive();
        button->setAutoExclusive(false);
        button->setChecked(id - nFirstId == index);
        button->setAutoExclusive(bExclusive);
    }
}
