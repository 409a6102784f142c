#pragma once

#include <QByteArray>
#include <QString>

// The Windows-1252 code page, the "ANSI" code page of a German Windows.
// Texts meant for other programs (web shop requests, export files) are
// written in it whatever the system's own code page is.
namespace AnsiText {

// One byte per UTF-16 unit; a character the code page has no byte for
// becomes "?" (3F), so the result is exactly as long as the text.
QByteArray fromUnicode(const QString &text);

// Every byte gives one character; the five bytes the code page leaves
// unassigned give the control characters of the same number.
QString toUnicode(const QByteArray &bytes);

} // namespace AnsiText
