#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The CS1504 serial protocol: frames, CRC, barcode records, time stamps and
// clock bytes. Shared by the driver and the emulator, so both sides speak
// exactly the same bytes. No I/O happens here.
namespace Cs1504 {

// Command numbers.
enum Command : quint8 {
    Interrogate = 0x01,
    ClearBarcodes = 0x02,
    DownloadParameters = 0x03, // set parameters
    SetDefaults = 0x04,        // also erases all barcodes
    PowerDown = 0x05,
    Upload = 0x07,             // barcodes
    UploadParameters = 0x08,   // read parameters
    SetTime = 0x09,
    GetTime = 0x0A,
};

// First byte of a response.
enum Status : quint8 {
    StatusUnsupported = 0x05,
    StatusOk = 0x06,
    StatusCrcError = 0x07,
    StatusCharacterError = 0x08,
    StatusGeneralError = 0x09,
};

inline constexpr quint8 Stx = 0x02;
inline constexpr int MaxCommandBytes = 70;
inline constexpr int MaxResponseBytes = 6144;
inline constexpr int SerialBytes = 8;
inline constexpr int FirmwareBytes = 8;
// Parameter numbers the program relies on. The scanner stores barcodes as
// characters unless the data format parameter says 0 (binary); a scanner
// that does not know the parameter delivers characters.
inline constexpr quint8 ParamStoreRealTimeClock = 35;
inline constexpr quint8 ParamDataFormat = 0x4F;

// CRC-16 over BYTES (reflected polynomial 0xA001, start 0xFFFF, inverted at
// the end); sent high byte first.
quint16 crc16(const QByteArray &bytes);
QByteArray crcBytes(const QByteArray &bytes); // the two bytes, high first

// A command frame: CMD, STX, the counted STRINGS, the closing 0 and the CRC.
QByteArray commandFrame(quint8 command, const QList<QByteArray> &strings = {});
// A good response: 06, STX, FIXED, the counted STRINGS, 0 and the CRC.
QByteArray okResponse(const QByteArray &fixed, const QList<QByteArray> &strings = {});

// Size of the fixed part of a good response to COMMAND (Interrogate 18,
// Upload 8, others 0).
int fixedResponseBytes(quint8 command);

// Reads a frame as it arrives byte by byte. Works for commands (fixedBytes 0,
// first byte the command number) and responses (the first byte is a status;
// anything but 06 is a complete one-byte error response).
class FrameReader
{
public:
    enum class State { Incomplete, Complete, Malformed };

    // RESPONSE: true for a response (status byte first), false for a command.
    FrameReader(bool response, int fixedBytes, int maxBytes);

    // Appends bytes; returns how many of them belong to this frame (the rest
    // would belong to what follows).
    int feed(const QByteArray &bytes);
    State state() const { return m_state; }
    QString malformedReason() const { return m_reason; }
    // Counted strings complete so far (records of an Upload).
    int stringsSoFar() const { return m_strings.size(); }

    // After Complete: the whole frame and its parts.
    QByteArray frame() const { return m_frame; }
    bool crcOk() const;
    quint8 first() const { return m_frame.isEmpty() ? 0 : quint8(m_frame.at(0)); }
    bool isErrorStatus() const { return m_response && first() != StatusOk; }
    QByteArray fixed() const { return m_fixed; }
    QList<QByteArray> strings() const { return m_strings; } // without their count bytes

private:
    void fail(const QString &reason);

    bool m_response;
    int m_fixedBytes;
    int m_maxBytes;
    State m_state = State::Incomplete;
    QString m_reason;
    QByteArray m_frame;
    QByteArray m_fixed;
    QList<QByteArray> m_strings;
    // parse position
    enum class Part { First, Stx, Fixed, Count, String, Crc } m_part = Part::First;
    int m_need = 0;
    QByteArray m_current;
};

// Barcode time stamp: 4 bytes, one big-endian word of seconds (6 bits),
// minutes (6), hours (5), day (5), month (4) and year - 2000 (6).
QByteArray encodeTimeStamp(const QDateTime &time);
std::optional<QDateTime> decodeTimeStamp(const QByteArray &stamp); // nullopt when a field is out of range

// Clock bytes: second, minute, hour, day, month, year - 2000.
QByteArray encodeClock(const QDateTime &time);
std::optional<QDateTime> decodeClock(const QByteArray &clock);
// Which clock bytes are out of range (the scanner answers FF in their place).
QList<bool> badClockFields(const QByteArray &clock);

// Symbology names by code type byte ("Code 39", "Code 128", "EAN-13", …);
// an unknown byte gives "unbekannt (0xNN)".
QString codeTypeName(int codeType);
// The code type byte of a name (case-insensitive), or -1.
int codeTypeOf(const QString &name);

// One stored barcode as the Upload response carries it: code type, the
// barcode's bytes, the time stamp.
struct Record
{
    quint8 codeType = 0;
    QByteArray data;
    QByteArray stamp; // 4 bytes
    // The counted string without its count byte.
    QByteArray toString() const { return char(codeType) + data + stamp; }
};

} // namespace Cs1504
