#pragma once

#include <string>

// The small status window that shows what the program is loading. The scene
// loader reports its steps through it; the window itself belongs to the
// application. Every call does nothing while theStatusDialog is null.
class IStatusDialog {
public:
    virtual ~IStatusDialog() = default;
    // Shows the window with both lines "none" unless it is shown already.
    virtual void ShowStatus() = 0;
    virtual void HideStatus() = 0;
    virtual void SetTextA(const std::string& text) = 0;
    virtual void SetTextB(const std::string& text) = 0;
};

extern IStatusDialog* theStatusDialog;
