/*
 * Builds and parses the byte frames of the scanner's serial protocol, and converts its time
 * stamps, clock bytes and symbology codes, without doing any I/O. Outgoing frames come from
 * commandFrame and okResponse: counted strings followed by a CRC from crc16, which uses a lookup
 * table built once on first use. Incoming bytes go through FrameReader::feed, a state machine that
 * walks the first byte, STX, the fixed part, the counted strings and the CRC; once the frame is
 * complete, crcOk checks the checksum. The time-stamp and clock decoders return nullopt instead of
 * an invalid date or time.
 */
#include "core/scanner/Cs1504Protocol.h"

#include <array>

namespace Cs1504 {

namespace {

// Each entry is what eight shift-and-xor steps with the reflected polynomial do to one byte value.
// crc16 can then handle each byte with a single lookup.
std::array<quint16, 256> makeCrcTable()
{
    std::array<quint16, 256> table{};
    for (int i = 0; i < 256; ++i) {
        quint16 value = quint16(i);
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 1) ? quint16((value >> 1) ^ 0xA001) : quint16(value >> 1);
        table[size_t(i)] = value;
    }
    return table;
}

// Each string gets one length byte in front, and the list ends with a 0 byte. For example, {"AB"}
// gives 02 41 42 00.
QByteArray countedStrings(const QList<QByteArray> &strings)
{
    QByteArray out;
    for (const QByteArray &s : strings) {
        out.append(char(quint8(s.size())));
        out.append(s);
    }
    out.append('\0');
    return out;
}

struct CodeName
{
    int code;
    const char *name;
};

// The symbology table of the scanner family; supplements are the base code
// with 0x40 (two digits) or 0x80 (five digits).
const CodeName codeNames[] = {
    {0x01, "Code 39"},        {0x02, "Codabar"},       {0x03, "Code 128"},
    {0x04, "D25"},            {0x05, "IATA"},          {0x06, "ITF"},
    {0x07, "Code 93"},        {0x08, "UPCA"},          {0x09, "UPCE"},
    {0x0A, "EAN-8"},          {0x0B, "EAN-13"},        {0x0C, "Code 11"},
    {0x0E, "MSI"},            {0x0F, "EAN-128"},       {0x10, "UPCE1"},
    {0x11, "PDF-417"},        {0x13, "Code 39 Full ASCII"},
    {0x15, "Trioptic Code 39"}, {0x16, "Bookland"},    {0x17, "Coupon"},
    {0x19, "ISBT-128"},       {0x1B, "Data Matrix"},   {0x1C, "QR code"},
    {0x1D, "Composite"},      {0x1E, "Postnet (US)"},  {0x20, "Code 32"},
    {0x21, "ISBT-128 concatenated"}, {0x22, "Postal (Japan)"},
    {0x23, "Postal (Australia)"}, {0x24, "Signature"}, {0x26, "Postbar (Canada)"},
    {0x27, "Postal (UK)"},    {0x28, "Macro PDF"},     {0x30, "RSS-14"},
    {0x31, "RSS limited"},    {0x32, "RSS Expanded"},
    {0x48, "UPCA+2"},         {0x88, "UPCA+5"},        {0x49, "UPCE+2"},
    {0x89, "UPCE+5"},         {0x4A, "EAN-8+2"},       {0x8A, "EAN-8+5"},
    {0x4B, "EAN-13+2"},       {0x8B, "EAN-13+5"},      {0x50, "UPCE1+2"},
    {0x90, "UPCE1+5"},
};

bool inRange(int value, int low, int high) { return value >= low && value <= high; }

} // namespace

quint16 crc16(const QByteArray &bytes)
{
    // Function-local static, so the table is built on the first call only and then reused.
    static const std::array<quint16, 256> table = makeCrcTable();
    quint16 crc = 0xFFFF;
    for (char c : bytes)
        crc = quint16((crc >> 8) ^ table[(crc ^ quint8(c)) & 0xFF]);
    // The register starts at 0xFFFF and is inverted at the end, so an empty input gives 0x0000.
    return quint16(~crc);
}

QByteArray crcBytes(const QByteArray &bytes)
{
    const quint16 crc = crc16(bytes);
    QByteArray out;
    // High byte first; crcOk compares the frame's last two bytes in this order.
    out.append(char(crc >> 8));
    out.append(char(crc & 0xFF));
    return out;
}

QByteArray commandFrame(quint8 command, const QList<QByteArray> &strings)
{
    QByteArray frame;
    frame.append(char(command));
    frame.append(char(Stx));
    frame.append(countedStrings(strings));
    // The CRC covers the command, STX and the counted strings, but not itself.
    return frame + crcBytes(frame);
}

QByteArray okResponse(const QByteArray &fixed, const QList<QByteArray> &strings)
{
    QByteArray frame;
    frame.append(char(StatusOk));
    frame.append(char(Stx));
    // The fixed part carries no count byte, so the reader must be told its length (see
    // fixedResponseBytes).
    frame.append(fixed);
    frame.append(countedStrings(strings));
    return frame + crcBytes(frame);
}

int fixedResponseBytes(quint8 command)
{
    switch (command) {
    case Interrogate:
        // The two leading bytes plus serial plus firmware: 2 + 8 + 8 = 18.
        return 2 + SerialBytes + FirmwareBytes;
    case Upload:
        return SerialBytes;
    default:
        return 0;
    }
}

FrameReader::FrameReader(bool response, int fixedBytes, int maxBytes)
    : m_response(response), m_fixedBytes(fixedBytes), m_maxBytes(maxBytes)
{
}

void FrameReader::fail(const QString &reason)
{
    m_state = State::Malformed;
    m_reason = reason;
}

int FrameReader::feed(const QByteArray &bytes)
{
    int used = 0;
    // Stops as soon as the frame is complete or malformed. The caller learns from the returned
    // count where the following data begins.
    while (m_state == State::Incomplete && used < bytes.size()) {
        const quint8 b = quint8(bytes.at(used++));
        m_frame.append(char(b));
        // The limit is checked before each byte is parsed, so maxBytes bounds the whole frame
        // including its CRC.
        if (m_frame.size() > m_maxBytes) {
            fail(QStringLiteral("zu lang"));
            break;
        }
        switch (m_part) {
        case Part::First:
            // For a command, the first byte is the command number and is taken as it is.
            if (m_response && b != StatusOk) {
                m_state = State::Complete; // a one-byte error status
                break;
            }
            m_part = Part::Stx;
            break;
        case Part::Stx:
            if (b != Stx) {
                fail(QStringLiteral("STX fehlt"));
                break;
            }
            m_need = m_fixedBytes;
            // When there is no fixed part, parsing goes straight to the first count byte.
            m_part = m_need > 0 ? Part::Fixed : Part::Count;
            break;
        case Part::Fixed:
            m_fixed.append(char(b));
            if (--m_need == 0)
                m_part = Part::Count;
            break;
        case Part::Count:
            // A zero count ends the list, so an empty string cannot be carried as a string. Two
            // CRC bytes follow.
            if (b == 0) {
                m_part = Part::Crc;
                m_need = 2;
            } else if (b > 250) {
                fail(QStringLiteral("ungültige Längenangabe"));
            } else {
                m_need = b;
                m_current.clear();
                m_part = Part::String;
            }
            break;
        case Part::String:
            m_current.append(char(b));
            if (--m_need == 0) {
                m_strings.append(m_current);
                m_part = Part::Count;
            }
            break;
        // The CRC bytes are kept only in m_frame. crcOk checks them after completion.
        case Part::Crc:
            if (--m_need == 0)
                m_state = State::Complete;
            break;
        }
    }
    return used;
}

bool FrameReader::crcOk() const
{
    if (m_state != State::Complete)
        return false;
    if (isErrorStatus())
        return true; // error statuses carry no CRC
    // The body is everything before the last two bytes. This is the same span the frame builders
    // passed to crcBytes.
    const QByteArray body = m_frame.left(m_frame.size() - 2);
    return crcBytes(body) == m_frame.right(2);
}

QByteArray encodeTimeStamp(const QDateTime &time)
{
    const QDate d = time.date();
    const QTime t = time.time();
    // Example: 2024-03-15 10:30:45 packs 45 into bits 26–31, 30 into 20–25, 10 into 15–19, 15 into
    // 10–14, 3 into 6–9 and 24 into 0–5. Only years 2000–2063 come back unchanged.
    const quint32 word = (quint32(t.second()) << 26) | (quint32(t.minute()) << 20)
                         | (quint32(t.hour()) << 15) | (quint32(d.day()) << 10)
                         | (quint32(d.month()) << 6) | quint32((d.year() - 2000) & 0x3F);
    QByteArray out;
    // Four bytes, most significant first.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(char((word >> shift) & 0xFF));
    return out;
}

std::optional<QDateTime> decodeTimeStamp(const QByteArray &stamp)
{
    if (stamp.size() != 4)
        return std::nullopt;
    quint32 word = 0;
    for (char c : stamp)
        word = (word << 8) | quint8(c);
    const int second = int(word >> 26);
    const int minute = int((word >> 20) & 0x3F);
    const int hour = int((word >> 15) & 0x1F);
    const int day = int((word >> 10) & 0x1F);
    const int month = int((word >> 6) & 0x0F);
    const int year = 2000 + int(word & 0x3F);
    // The bit widths still allow values such as 60 seconds, month 0 or month 13. These, and days
    // like 31 February, are turned away here or by the date check below.
    if (!inRange(second, 0, 59) || !inRange(minute, 0, 59) || !inRange(hour, 0, 23))
        return std::nullopt;
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    return QDateTime(date, QTime(hour, minute, second));
}

QByteArray encodeClock(const QDateTime &time)
{
    const QDate d = time.date();
    const QTime t = time.time();
    QByteArray out;
    out.append(char(t.second()));
    out.append(char(t.minute()));
    out.append(char(t.hour()));
    out.append(char(d.day()));
    out.append(char(d.month()));
    // Years up to 2000 are written as 0.
    out.append(char(d.year() > 2000 ? d.year() - 2000 : 0));
    return out;
}

QList<bool> badClockFields(const QByteArray &clock)
{
    // The day may be up to 31 whatever the month is; decodeClock then rejects real impossible
    // dates through QDate.
    static const int high[6] = {59, 59, 23, 31, 12, 99};
    static const int low[6] = {0, 0, 0, 1, 1, 0};
    QList<bool> bad;
    for (int i = 0; i < 6; ++i) {
        // A missing byte counts as -1, so a short clock marks its trailing fields as bad. Bytes
        // are read unsigned, so FF becomes 255, which is out of range.
        const int v = i < clock.size() ? quint8(clock.at(i)) : -1;
        bad.append(!inRange(v, low[i], high[i]));
    }
    return bad;
}

std::optional<QDateTime> decodeClock(const QByteArray &clock)
{
    if (clock.size() != 6 || badClockFields(clock).contains(true))
        return std::nullopt;
    const auto at = [&](int i) { return int(quint8(clock.at(i))); };
    const QDate date(2000 + at(5), at(4), at(3));
    if (!date.isValid())
        return std::nullopt;
    return QDateTime(date, QTime(at(2), at(1), at(0)));
}

QString codeTypeName(int codeType)
{
    for (const CodeName &entry : codeNames) {
        if (entry.code == codeType)
            return QString::fromLatin1(entry.name);
    }
    // For example, code 0x0D is not in the table and gives "unbekannt (0x0D)". Only the low byte
    // is shown, as two uppercase hex digits.
    return QStringLiteral("unbekannt (0x%1)")
        .arg(QString::number(codeType & 0xFF, 16).toUpper().rightJustified(2, QLatin1Char('0')));
}

int codeTypeOf(const QString &name)
{
    for (const CodeName &entry : codeNames) {
        // The given name is trimmed and compared without regard to case, and the first table entry
        // that matches wins. For example, " ean-13 " gives 0x0B.
        if (name.trimmed().compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0)
            return entry.code;
    }
    return -1;
}

} // namespace Cs1504
