#pragma once

#include <QByteArray>
#include <QString>

// The Windows-1252 code page, the "ANSI" code page of a German Windows.
// Texts meant for other programs (web shop requests, export files, the
// scanner's memory) are written in it whatever the system's own code page
// is. The table is our own, so the result does not depend on how Qt was built.
namespace Cp1252 {

// One byte per character; a character the code page has no byte for becomes
// one "?" (3F), a character outside the basic plane too. COMPLETE, when
// given, tells whether every character had a byte of its own.
QByteArray encode(QStringView text, bool *complete = nullptr);

// Every byte gives one character; the five bytes the code page leaves
// unassigned (81, 8D, 8F, 90, 9D) give the control characters of the same
// number, so decoding and encoding again returns the same bytes.
QString decode(QByteArrayView bytes);

} // namespace Cp1252
