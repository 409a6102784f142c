#pragma once

#include <QMetaType>

#include <functional>

class AppContext;
class MainWindow;
class QWidget;

// Opens one window of the program over the main window, which has started
// up on a fresh installation, and returns it shown.
using Opener = std::function<QWidget *(AppContext &, MainWindow &)>;
Q_DECLARE_METATYPE(Opener)

// One row per window of the program: "open" (Opener) and "firstRun" (bool:
// the installation has no settings row, so the start opens the first-run
// window).
void EveryWindowRows();
