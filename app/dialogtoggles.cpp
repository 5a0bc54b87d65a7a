#include "app/dialogtoggles.h"

#include <QWidget>

#include "dialogs/modelessdialog.h"

void ToggleDialog(CModelessDialog& dialog)
{
    if (dialog.IsOpen())
        dialog.CloseWindow();
    else
        dialog.OpenWindow();
}

void BringUp(QWidget& window)
{
    window.show();
    window.raise();
}
