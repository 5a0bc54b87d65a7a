#pragma once

#include <QWidget>

// The width a window needs for the window manager to show its caption
// whole: the caption in the bold title-bar font, plus room for the window's
// icon, its buttons and the frame.
int CaptionWidth(const QWidget& window);

// An invisible row of no height in a dialog's layout that keeps the dialog
// at least CaptionWidth wide, so a narrow dialog never shows its caption cut
// short ("Servoei… llungen") however far it is shrunk. The dialogs' .ui
// files place one; it follows changes of the caption and of the fonts.
class CCaptionStrut : public QWidget {
public:
    explicit CCaptionStrut(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
};
