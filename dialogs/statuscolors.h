#pragma once

class QWidget;

// The link status text of the connection dialog and the servo tester: green,
// RGB (0, 130, 0), while the link is open, red, RGB (200, 0, 0), while it is
// closed.
void SetStatusColor(QWidget* pText, bool bOpen);
// The colour set last, for tests: true for green.
bool StatusColorIsOpen(const QWidget* pText);
