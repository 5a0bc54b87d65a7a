#include "dialogs/dataexchange.h"

#include <climits>
#include <cstdlib>
#include <locale.h>

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include "config/messagebox.h"
#include "config/numbertext.h"

namespace {

const char* const kNoNumber = "Geben Sie eine Zahl ein.";
const char* const kNoInteger = "Geben Sie eine ganze Zahl ein.";

bool IsSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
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
    size_t i = SkipSpace(text, 0);
    const size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    const size_t intStart = i;
    i = SkipDigits(text, i);
    bool digits = i > intStart;
    if (i < text.size() && text[i] == '.') {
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
    const std::string number(text.substr(start, i - start));
    value = static_cast<float>(strtod_l(number.c_str(), nullptr, CLocale()));
    return true;
}

bool ReadLeadingInt(std::string_view text, int& value)
{
    size_t i = SkipSpace(text, 0);
    const size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    if (SkipDigits(text, i) == i)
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
    if (auto* edit = qobject_cast<QLineEdit*>(pControl))
        edit->setText(QString::fromStdString(text));
    else if (auto* label = qobject_cast<QLabel*>(pControl))
        label->setText(QString::fromStdString(text));
}

void CDataExchange::Fail(QWidget* pControl, const char* message)
{
    m_bFailed = true;
    ShowMessage(message, MessageIcon::Warning);
    pControl->setFocus();
    if (auto* edit = qobject_cast<QLineEdit*>(pControl))
        edit->selectAll();
}

void CDataExchange::Float(int nId, float& value)
{
    QWidget* pControl = Control(nId);
    if (m_bFailed || !pControl)
        return;
    if (!m_bSaveAndValidate) {
        SetControlText(pControl, FormatDialogFloat(value));
        return;
    }
    float read = 0.0f;
    if (ReadLeadingFloat(ControlText(pControl), read))
        value = read;
    else
        Fail(pControl, kNoNumber);
}

void CDataExchange::Int(int nId, int& value)
{
    QWidget* pControl = Control(nId);
    if (m_bFailed || !pControl)
        return;
    if (!m_bSaveAndValidate) {
        SetControlText(pControl, FormatInt(value));
        return;
    }
    int read = 0;
    if (ReadLeadingInt(ControlText(pControl), read))
        value = read;
    else
        Fail(pControl, kNoInteger);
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

void CDataExchange::Check(int nId, int& value)
{
    auto* pButton = qobject_cast<QAbstractButton*>(Control(nId));
    if (m_bFailed || !pButton)
        return;
    if (m_bSaveAndValidate)
        value = pButton->isChecked() ? 1 : 0;
    else
        pButton->setChecked(value != 0);
}

void CDataExchange::Radio(int nFirstId, int nCount, int& value)
{
    if (m_bFailed)
        return;
    if (m_bSaveAndValidate)
        value = -1;
    for (int i = 0; i < nCount; ++i) {
        auto* pButton = qobject_cast<QAbstractButton*>(Control(nFirstId + i));
        if (!pButton)
            continue;
        if (m_bSaveAndValidate) {
            if (pButton->isChecked() && value < 0)
                value = i;
            continue;
        }
        // An exclusive button cannot be unchecked on its own: -1 clears all.
        const bool bExclusive = pButton->autoExclusive();
        pButton->setAutoExclusive(false);
        pButton->setChecked(i == value);
        pButton->setAutoExclusive(bExclusive);
    }
}

void CDataExchange::Slider(int nId, int& value)
{
    auto* pSlider = qobject_cast<QAbstractSlider*>(Control(nId));
    if (m_bFailed || !pSlider)
        return;
    if (m_bSaveAndValidate)
        value = pSlider->value();
    else
        pSlider->setValue(value);
}

void CDataExchange::ComboText(int nId, std::string& value)
{
    auto* pCombo = qobject_cast<QComboBox*>(Control(nId));
    if (m_bFailed || !pCombo)
        return;
    if (m_bSaveAndValidate)
        value = pCombo->currentIndex() < 0 ? std::string() : pCombo->currentText().toStdString();
    else
        pCombo->setCurrentIndex(pCombo->findText(QString::fromStdString(value), Qt::MatchExactly));
}
