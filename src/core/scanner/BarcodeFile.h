#pragma once

#include "core/scanner/ImportStep.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The text file of barcodes that batch scanners (as a USB drive), their
// download tools and phone apps write. No window in here.
//
// Layouts read:
// - one barcode a line;
// - fields separated by tab, semicolon or comma (fields may stand in double
//   quotes, a doubled quote inside standing for one; blanks after a
//   separator are no part of a field), one of them the barcode, beside it a
//   quantity, date and time (together in one field or in two) and the code
//   type, in any order, and fields that are not used; an optional first
//   line naming the fields.
// Characters: UTF-8 (with or without byte order mark), UTF-16 with a byte
// order mark or, without one, with every other byte of its text zero,
// otherwise Windows-1252. Lines end in CR LF, LF or CR; empty lines are left
// out.
namespace BarcodeFile {

enum class Column { Barcode, Quantity, Stamp, CodeType, Unused };

// The German name of a column's role, as the preview offers it.
QString RoleName(Column column);

// How the fields of a file are laid out: found by the reader, or chosen.
struct Layout
{
    QChar separator;        // null for one barcode a line
    bool header = false;    // the first line names the fields
    QList<Column> columns;  // in file order
};

// What the user chose of a layout; what is not chosen is found.
struct Choice
{
    std::optional<QChar> separator; // a null QChar: one barcode a line
    std::optional<bool> header;
    std::optional<QList<Column>> columns;
};

// A line that could not be read: its number (from 1) and why.
struct BadLine
{
    int line = 0;
    QString text;
    QString reason;
};

// A quantity of one line is at most this; a larger one stops the import.
inline constexpr int MaxQuantity = 999;

struct Content
{
    QString encoding;           // "UTF-8", "UTF-16" or "Windows-1252"
    Layout layout;
    // The barcode column is sure: named by the first line, the only column
    // that can be it, or chosen. When it is not, nothing is imported until
    // the user chooses one.
    bool certain = true;
    QStringList columnNames;    // per column: its name in the first line, else "Spalte N"
    QStringList roleNames;      // per column: what it was read as ("Datum und Uhrzeit")
    QStringList examples;       // per column: the field of the first line read
    QString whyUncertain;       // for the user, when not certain
    int lines = 0;              // lines that are not empty, the header included
    QList<ScanRecord> records;  // one per readable line, in file order
    QList<int> quantities;      // of each record, 1 without a quantity column
    QList<int> recordLines;     // the line number of each record
    QList<BadLine> unreadable;
    QList<BadLine> overLimit;   // quantities over MaxQuantity: nothing may be stored

    // The positions an import stores (each record as often as its
    // quantity); LINENUMBERS gets the file line of each.
    QList<ScanRecord> positions(QList<int> *lineNumbers = nullptr) const;
    int positionCount() const;
    bool hasBarcodeColumn() const { return layout.columns.contains(Column::Barcode); }
    // Something can be stored: the barcode column is sure, lines were read,
    // no quantity is over the limit.
    bool importable() const { return certain && hasBarcodeColumn() && !records.isEmpty() && overLimit.isEmpty(); }

    // How the file was read, in one line for the user.
    QString layoutText() const;
};

// Files larger than this are no barcode files (10,000 barcodes take well
// under a megabyte).
inline constexpr qint64 MaxSize = 32 * 1024 * 1024;

Content Read(const QByteArray &bytes, const Choice &choice = {});

// The text of BYTES and the name of the character set it was read in.
QString Decode(const QByteArray &bytes, QString *encoding);

// A time stamp field in one of the forms scanners and apps write
// ("05.03.2026", "2026-03-05", "03/05/2026", "14:03:27", "2:03 PM", both
// together, "T" between them, fractions and zones, "2026-03-05 14:03:27:250",
// "05.03.2026, 14:03:27", "Mar 5, 2026 2:03:27 PM", milliseconds or seconds
// since 1970); null parts for what the text does not hold. False when the
// text is no time stamp.
bool ReadStamp(const QString &text, QDate *date, QTime *time);

// True for the name of a barcode symbology ("Code 128", "EAN_13", "QR_CODE").
bool IsCodeTypeName(const QString &text);

} // namespace BarcodeFile
