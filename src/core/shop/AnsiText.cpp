/*
 * Converts between QString and a single-byte code page that matches Latin-1 except for the bytes
 * 0x80 to 0x9F, which map through upperControls. Encoding turns each UTF-16 unit into one byte,
 * and decoding turns each byte into one unit.
 */
#include "shop/AnsiText.h"

namespace {

// Characters of the bytes 80 to 9F; the rest of the code page equals Latin-1.
constexpr char16_t upperControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Units below 0x80 and from 0xA0 to 0xFF are their own byte, so U+00E9 gives byte 0xE9. Any other
// unit is searched in the table, and a unit found nowhere, such as a CJK character, gives '?'.
char byteOf(char16_t unit)
{
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF))
        return static_cast<char>(unit);
    for (int i = 0; i < 32; ++i) {
        if (upperControls[i] == unit)
            return static_cast<char>(0x80 + i);
    }
    return '?';
}

} // namespace

namespace AnsiText {

QByteArray fromUnicode(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    // Works per UTF-16 unit, so a character outside the Basic Multilingual Plane becomes two '?'
    // bytes.
    for (const QChar c : text)
        bytes.append(byteOf(c.unicode()));
    return bytes;
}

QString toUnicode(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char b : bytes) {
        const auto value = static_cast<unsigned char>(b);
        // Bytes 0x80 to 0x9F index the table at value minus 0x80, so 0x80 uses entry 0. Every
        // other byte becomes the character with the same number.
        text.append(value >= 0x80 && value < 0xA0 ? QChar(upperControls[value - 0x80]) : QChar(value));
    }
    return text;
}

} // namespace AnsiText
