#pragma once

#include <QPixmap>

// Pictures drawn by the program itself, so they look the same on every
// desktop and need no image files.
namespace ProgramIcons {
QPixmap help(int size = 28);    // the help picture: a blue circle with "?"
QPixmap program(int size = 32); // the program symbol: an orange barcode label
} // namespace ProgramIcons
