#pragma once

#include <QString>

class QWidget;

// With TARVOLO_SCREENSHOTS naming a folder, keeps WINDOW there as NAME.png
// for a look by eye.
void keepScreenshot(QWidget *window, const QString &name);

// The visible top-level window named NAME, or null.
QWidget *VisibleWindow(const QString &name);

// Closes every top-level window a test left open but the main window, whose
// closing would end the program, and deletes what closing let go.
void CloseWindowsButMain();
