#pragma once

#include <QString>

class QFileDevice;

// Why FILE could not be written, in German, with the system's own words in
// brackets where it has some.
QString FileErrorText(const QFileDevice &file);
