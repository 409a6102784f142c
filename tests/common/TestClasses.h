#pragma once

#include <QString>

class QWidget;

// With TARVOLO_SCREENSHOTS naming a folder, keeps WINDOW there as NAME.png
// for a look by eye.
void keepScreenshot(QWidget *window, const QString &name);
