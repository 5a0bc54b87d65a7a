#pragma once

#include <QProxyStyle>

// The platform's style draws no focus frame round a flat push button (the
// viewpoint dialog's "Set" and standard view buttons, the scene dialog's
// toggles, the light dialog's switches, the dialogs' flat "OK"): a user who
// tabs through a dialog cannot see which button Space would press. This
// style draws the usual focus frame round such a button while it has the
// focus, and leaves everything else to the style it wraps.
class CFocusMarkStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;  // the application's style, or one given

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
};
