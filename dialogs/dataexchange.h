#pragma once

#include <string>
#include <string_view>

class QWidget;

// The exchange between a dialog's fields and its controls, done the way the
// windowing services do it, shared by every dialog:
//  - floats are shown with "%.*g" at precision 6 and read as the longest
//    leading decimal number after white space, the rest of the text ignored;
//    the decimal point may be a comma ("12,5" reads 12.5 in any locale);
//  - a float field without a range refuses, as no number, a typed value
//    that is not finite or beyond kDeskHexapodReach in magnitude ("1e39");
//    a field with a range refuses it as outside the range;
//  - a float field keeps its exact value while its text is the one shown:
//    the control remembers the value behind the text it was given, and
//    reading it back unchanged gives that value, not what the text says.
//    So a value that goes through a dialog untouched comes back bit for bit,
//    though its text shows only six digits or is rounded for display;
//  - integers are shown and read as decimal text (leading white space and a
//    sign allowed, the rest ignored); a number with a decimal point or
//    comma ("12,5") is no whole number and refused;
//  - the first field that holds no number shows "Geben Sie eine Zahl ein."
//    (an integer field "Geben Sie eine ganze Zahl ein."), and a field with a
//    range that holds a number outside it "Geben Sie eine Zahl zwischen 0
//    und 10 ein." ("... ganze Zahl ..."); the field then takes the focus,
//    its text selected, in its window made the active one again (the
//    message box gives the activation to the main window when it closes,
//    where the next keys would move the machine), and the reading ends:
//    fields read before it keep their new values, it and every later field
//    keep their old ones.
// Controls are found by number: the control of field n is the child named
// "ctl<n>" (a QLineEdit, or a QLabel for read-only text).
//
// Threads: user-interface thread only, like the dialogs.
class CDataExchange {
public:
    // bSaveAndValidate true reads the controls into the fields, false shows
    // the fields in the controls.
    CDataExchange(QWidget* pDialog, bool bSaveAndValidate);

    // nDecimals >= 0 shows the value rounded to that many decimals; the
    // field keeps its exact value all the same while the text is unchanged.
    void Float(int nId, float& value, int nDecimals = -1);
    void Int(int nId, int& value);
    // The same, refusing a number outside fMinimum..fMaximum (bounds allowed).
    void Float(int nId, float& value, float fMinimum, float fMaximum);
    void Int(int nId, int& value, int nMinimum, int nMaximum);
    void Text(int nId, std::string& value, int nMaxChars = -1);
    // Controls that cannot hold a wrong value. Showing never signals a
    // change, so a dialog's change handlers see only the user's actions.
    void Slider(int nId, int& position);          // a slider holds a position outside its range at its end
    void ComboIndex(int nId, int& index);         // index of the selected item, -1 for none
    void ComboText(int nId, std::string& text);   // the selected item's text; showing selects the first item of that text, if any
    void Check(int nId, int& checked);            // 1 ticked, 0 not
    void Radio(int nFirstId, int nLastId, int& index);  // index of the checked button of ctl<first>..ctl<last>, -1 for none

    // True once a field held no number or one outside its range; every
    // later exchange does nothing.
    bool Failed() const { return m_bFailed; }
    // True when the failure was a number outside the field's range.
    bool OutOfRange() const { return m_bOutOfRange; }
    bool Saving() const { return m_bSaveAndValidate; }

private:
    QWidget* Control(int nId) const;
    std::string ControlText(QWidget* pControl) const;
    void SetControlText(QWidget* pControl, const std::string& text) const;
    void Fail(QWidget* pControl, const std::string& message);
    // Reads a float field; false when it failed. A typed number larger
    // than fLargest (or not finite) counts as no number; the value behind
    // an unchanged text is taken as it is.
    bool ReadFloat(QWidget* pControl, float& value, float fLargest);

    QWidget* m_pDialog;
    bool m_bSaveAndValidate;
    bool m_bFailed = false;
    bool m_bOutOfRange = false;
};

// The text rules on their own, for code that has no controls.
std::string FormatDialogFloat(float value);                       // "%.6g"
bool ReadLeadingFloat(std::string_view text, float& value);     // false: no number
bool ReadLeadingInt(std::string_view text, int& value);         // false: no whole number
