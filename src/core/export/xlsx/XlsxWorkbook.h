#pragma once

#include "core/app/Failure.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <map>

// A small Office Open XML workbook (.xlsx / .xltx) editor: it opens a
// workbook or template, reads and writes the cells of its first worksheet and
// saves the result as an ordinary workbook (.xlsx). Every other part of the
// file (styles, other sheets, shared strings, pictures) is carried over as it
// is. Text written here goes into the cells as inline strings, so the shared
// string table of the file never needs rewriting.
namespace xlsx {

class XlsxError : public CoreError
{
public:
    explicit XlsxError(const QString &message) : CoreError(message) {}
};

// One file inside the workbook's zip archive.
struct ZipPart
{
    QString name;
    QByteArray data;
};

// Rows and columns count from 1; column 1 is A.
QString cellName(int row, int column);

class Workbook
{
public:
    // Reads FILE; throws XlsxError when it is missing or no workbook.
    static Workbook open(const QString &file);

    // The name of the first worksheet.
    QString firstSheetName() const { return m_sheetName; }

    // True when the cell holds no value and no formula.
    bool isEmpty(int row, int column) const;
    // The cell's value as text: shared and inline strings resolved, numbers
    // as stored. "" for an empty cell.
    QString text(int row, int column) const;
    // Rows 1 .. last used row, columns 1 .. last used column, as text.
    QList<QStringList> usedRange() const;

    void setText(int row, int column, const QString &value);
    void setNumber(int row, int column, qint64 value);
    // Makes A1 the active cell of the sheet's views.
    void selectA1();

    // Writes the workbook as .xlsx to FILE, replacing it only once the whole
    // file is written. Throws XlsxError.
    void save(const QString &file) const;

    // The highest row a worksheet has.
    static constexpr int maxRows = 1048576;

private:
    // What a cell holds, as read from the file or last written.
    struct CellValue
    {
        QString text;         // strings resolved, _xHHHH_ escapes read back
        bool formula = false; // the cell has a formula
        QString style;        // its s attribute, kept when the cell is written
    };

    struct Row
    {
        QString attributes;             // of <row>, without r and spans
        std::map<int, QString> cells;   // column -> whole <c> element
        std::map<int, CellValue> values; // column -> what the cell holds
    };

    Workbook() = default;
    // The problem that makes XML no usable sheet, "" when it is one.
    QString readSheet(const QString &xml);
    const CellValue *cellValue(int row, int column) const;
    void setCell(int row, int column, const QString &typeAttribute, const QString &content, const QString &value);
    QByteArray sheetBytes() const;

    QList<ZipPart> m_parts;
    int m_sheetPart = -1;
    QString m_sheetName;
    QString m_sheetHead; // the sheet's XML up to and including <sheetData>
    QString m_sheetTail; // from </sheetData> on
    std::map<int, Row> m_rows;
    QStringList m_sharedStrings;
};

// Writes an empty template (.xltx) with one sheet SHEETNAME whose first row
// holds HEADINGS in bold.
void createTemplate(const QString &file, const QString &sheetName, const QStringList &headings);

} // namespace xlsx
