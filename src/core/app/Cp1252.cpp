#include "core/app/Cp1252.h"

namespace {

// Characters of the bytes 80 to 9F; the rest of the code page equals Latin-1.
constexpr char16_t upperControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The byte of UNIT, or 0 with *FOUND false when the code page has none.
char byteOf(char16_t unit, bool *found)
{
    *found = true;
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF))
        return static_cast<char>(unit);
    for (int i = 0; i < 32; ++i) {
        if (upperControls[i] == unit)
            return static_cast<char>(0x80 + i);
    }
    *found = false;
    return '?';
}

} // namespace

namespace Cp1252 {

QByteArray encode(QStringView text, bool *complete)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    char *out = bytes.data();
    bool all = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // a pair of surrogates is one character and gives one "?"
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        bool found = false;
        *out++ = byteOf(c.unicode(), &found);
        all = all && found;
    }
    bytes.truncate(out - bytes.data());
    if (complete)
        *complete = all;
    return bytes;
}

QString decode(QByteArrayView bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char b : bytes) {
        const auto value = static_cast<unsigned char>(b);
        text.append(value >= 0x80 && value < 0xA0 ? QChar(upperControls[value - 0x80]) : QChar(value));
    }
    return text;
}

} // namespace Cp1252
