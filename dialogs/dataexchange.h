#pragma once

#include <string>
#include <string_view>

class QWidget;

// The exchange between a dialog's fields and its controls, done the way the
// windowing services do it, shared by every dialog:
//  - floats are shown with "%.*g" at precision 6 and read as the longest
//    leading decimal number after white space, the rest of the text ignored
//    ("12,5" reads 12 in any locale);
//  - integers are shown and read as decimal text (leading white space and a
//    sign allowed, the rest ignored);
//  - the first field that holds no number shows "Geben Sie eine Zahl ein."
//    (an integer field "Geben Sie eine ganze Zahl ein."), takes the focus and
//    ends the reading: fields read before it keep their new values, it and
//    every later field keep their old ones.
// Controls are found by number: the control of field n is the child named
// "ctl<n>" (a QLineEdit, or a QLabel for read-only text).
//
// Threads: user-interface thread only, like the dialogs.
class CDataExchange {
public:
    // bSaveAndValidate true reads the controls into the fields, false shows
    // the fields in the controls.
    CDataExchange(QWidget* pDialog, bool bSaveAndValidate);

    void Float(int nId, float& value);
    void Int(int nId, int& value);
    void Text(int nId, std::string& value, int nMaxChars = -1);
    // Controls that cannot hold a wrong value. Showing never signals a
    // change, so a dialog's change handlers see only the user's actions.
    void Slider(int nId, int& position);          // a slider holds a position outside its range at its end
    void ComboIndex(int nId, int& index);         // index of the selected item, -1 for none
    void ComboText(int nId, std::string& text);   // the selected item's text; showing selects the first item of that text, if any
    void Check(int nId, int& checked);            // 1 ticked, 0 not
    void Radio(int nFirstId, int nLastId, int& index);  // index of the checked button of ctl<first>..ctl<last>, -1 for none

    // True once a field held no number; every later exchange does nothing.
    bool Failed() const { return m_bFailed; }
    bool Saving() const { return m_bSaveAndValidate; }

private:
    QWidget* Control(int nId) const;
    std::string ControlText(QWidget* pControl) const;
    void SetControlText(QWidget* pControl, const std::string& text) const;
    void Fail(QWidget* pControl, const char* message);

    QWidget* m_pDialog;
    bool m_bSaveAndValidate;
    bool m_bFailed = false;
};

// The text rules on their own, for code that has no controls.
std::string FormatDialogFloat(float value);                       // "%.6g"
bool ReadLeadingFloat(std::string_view text, float& value);     // false: no number
bool ReadLeadingInt(std::string_view text, int& value);         // false: no number
