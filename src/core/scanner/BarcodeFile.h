#pragma once

#include "scanner/ImportStep.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The text file of barcodes that batch scanners (as a USB drive) and phone
// apps write. No window in here.
//
// Layouts read:
// - one barcode a line;
// - fields separated by tab, semicolon or comma (fields may stand in double
//   quotes, a doubled quote inside standing for one), one of them the
//   barcode, beside it date and time (together in one field or in two) and
//   the code type, in any order; an optional first line naming the fields.
// Characters: UTF-8 (with or without byte order mark), UTF-16 with a byte
// order mark, otherwise Windows-1252. Lines end in CR LF, LF or CR; empty
// lines are left out.
namespace BarcodeFile {

enum class Column { Barcode, Stamp, CodeType, Unused };

// A line that could not be read: its number (from 1) and why.
struct BadLine
{
    int line = 0;
    QString text;
    QString reason;
};

struct Content
{
    QString encoding;           // "UTF-8", "UTF-16" or "Windows-1252"
    QChar separator;            // null for one barcode a line
    QList<Column> columns;      // in file order
    QStringList columnNames;    // what each column was recognised as, in German
    bool header = false;        // the first line names the fields
    int lines = 0;              // lines that are not empty, the header included
    QList<ScanRecord> records;  // one per readable line, in file order
    QList<int> recordLines;     // the line number of each record
    QList<BadLine> unreadable;

    // How the file was read, in one line for the user.
    QString layoutText() const;
};

// Files larger than this are no barcode files (10,000 barcodes take well
// under a megabyte).
inline constexpr qint64 MaxSize = 32 * 1024 * 1024;

Content Read(const QByteArray &bytes);

// The text of BYTES and the name of the character set it was read in.
QString Decode(const QByteArray &bytes, QString *encoding);

// A time stamp field in one of the forms scanners write ("05.03.2026",
// "2026-03-05", "03/05/2026", "14:03:27", "2:03 PM", both together, "T"
// between them); null parts for what the text does not hold. False when the
// text is no time stamp.
bool ReadStamp(const QString &text, QDate *date, QTime *time);

// True for the name of a barcode symbology ("Code 128", "EAN_13", "QR_CODE").
bool IsCodeTypeName(const QString &text);

} // namespace BarcodeFile
