/*
 * Loads an .xlsx package into memory, lets callers read and overwrite the cells of its first
 * sheet, and writes it back; it also builds a new one-sheet template. Workbook::open unzips every
 * entry into m_parts. It follows _rels/.rels to the workbook part, and that part's relationships
 * to the first sheet and the shared strings. readSheet then splits the sheet XML into a head text,
 * per-row maps of each cell's raw element and parsed value, and a tail text. setText, setNumber
 * and selectA1 edit those pieces. save rebuilds the sheet with sheetBytes, drops calcChain and the
 * template content type, zips all parts and writes the file through QSaveFile.
 */
#include "core/export/xlsx/XlsxWorkbook.h"

#include "core/app/FileErrors.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringEncoder>
#include <QXmlStreamReader>

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <initializer_list>

namespace xlsx {

namespace {

// Namespace of the r:id attribute on a workbook's sheet elements; open looks up the first sheet's
// relationship id under it.
const QString relationshipsNs =
    QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");

// One Relationship element of a .rels part; each field holds the attribute text as read, or is
// empty when the attribute is absent.
struct Relationship
{
    QString id;
    QString type;
    QString target;
};

// Collects every element named Relationship in document order, whatever its namespace. On
// malformed XML the reader reports atEnd at the error, so the list holds whatever was read before
// it.
QList<Relationship> readRelationships(const QByteArray &xml)
{
    QList<Relationship> result;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == QLatin1String("Relationship")) {
            const QXmlStreamAttributes a = reader.attributes();
            result.append({a.value(QLatin1String("Id")).toString(), a.value(QLatin1String("Type")).toString(),
                           a.value(QLatin1String("Target")).toString()});
        }
    }
    return result;
}

// A relationship target as a part name: relative to FOLDER unless it starts with "/".
QString partName(const QString &folder, const QString &target)
{
    // Zip entry names carry no leading slash, so an absolute target such as "/xl/workbook.xml"
    // becomes "xl/workbook.xml".
    if (target.startsWith(QLatin1Char('/')))
        return target.mid(1);
    // cleanPath resolves "..": folder "xl/" with target "../docProps/app.xml" gives
    // "docProps/app.xml".
    return QDir::cleanPath(folder + target);
}

// "xl/workbook.xml" gives "xl/"; a name without a slash gives an empty folder, so its targets
// resolve from the package root.
QString folderOf(const QString &part)
{
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : part.left(slash + 1);
}

QString relsOf(const QString &part)
{
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    // "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels". With no slash, slash is -1 and mid(0)
    // is the whole name, so "" gives "_rels/.rels", which open has to guard against.
    return folderOf(part) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

// Column letters as a bijective base-26 number: "A" is 1, "Z" is 26, "AB" is 1*26+2 = 28. Callers
// pass only runs of A–Z.
int columnNumber(QStringView letters)
{
    int column = 0;
    for (QChar c : letters)
        column = column * 26 + (c.unicode() - 'A' + 1);
    return column;
}

// True when TEXT holds one of Excel's _xHHHH_ escapes at AT.
bool isEscapeAt(QStringView text, qsizetype at)
{
    // An escape needs seven characters: "_x", four hex digits of either case, and a closing "_".
    if (at + 7 > text.size() || text.at(at) != QLatin1Char('_') || text.at(at + 1) != QLatin1Char('x')
        || text.at(at + 6) != QLatin1Char('_'))
        return false;
    for (qsizetype i = at + 2; i < at + 6; ++i) {
        const char16_t u = text.at(i).unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'A' && u <= 'F') || (u >= 'a' && u <= 'f')))
            return false;
    }
    return true;
}

// A cell's text with Excel's _xHHHH_ escapes read back: "_x0001_" is the
// control character 1, "_x005F_" an underscore.
QString unescapeCellText(const QString &text)
{
    // Without "_x" no escape can occur, so the text is returned unchanged and nothing is copied.
    if (!text.contains(QLatin1String("_x")))
        return text;
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isEscapeAt(text, i)) {
            // The four digits are read as hex, and i += 6 plus the loop's ++i steps over all seven
            // characters: "a_x000A_b" gives "a", a line feed, "b".
            result += QChar(char16_t(QStringView(text).mid(i + 2, 4).toUShort(nullptr, 16)));
            i += 6;
        } else {
            result += text.at(i);
        }
    }
    return result;
}

// Text for an XML element: markup escaped, and characters XML cannot carry
// (control characters) written as Excel's _xHHHH_ escapes. An underscore
// that would start such an escape is itself escaped ("_x005F_"), so the text
// reads back as written.
QString escapeText(const QString &text)
{
    QString result;
    result.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        if (u == '<')
            result += QLatin1String("&lt;");
        else if (u == '>')
            result += QLatin1String("&gt;");
        else if (u == '&')
            result += QLatin1String("&amp;");
        else if ((u < 0x20 && u != '\t' && u != '\n' && u != '\r') || u == 0xFFFE || u == 0xFFFF)
            result += QStringLiteral("_x%1_").arg(QString::number(u, 16).toUpper().rightJustified(4, QLatin1Char('0')));
        else if (u == '_' && isEscapeAt(text, i))
            result += QLatin1String("_x005F_");
        else
            result += c;
    }
    return result;
}

// Appends the cell name of ROW and COLUMN ("B12") to OUT.
void appendCellName(QString &out, int row, int column)
{
    // Eight slots are more than any positive int column needs. Column 28 yields 'B' and then 'A',
    // and they are appended in reverse, so row 12 gives "AB12". A column of 0 or less adds no
    // letters.
    char16_t letters[8];
    int count = 0;
    for (int c = column; c > 0 && count < 8; c = (c - 1) / 26)
        letters[count++] = char16_t(u'A' + (c - 1) % 26);
    while (count > 0)
        out += QChar(letters[--count]);
    out += QString::number(row);
}

// The sheet's XML as UTF-8, written piece by piece into one buffer.
class Utf8Writer
{
public:
    // The buffer is pre-sized to the expected byte count, at least 64. m_used, not m_bytes.size(),
    // marks where written data ends.
    explicit Utf8Writer(qsizetype expected) { m_bytes.resize(std::max<qsizetype>(expected, 64)); }

    void add(QStringView text)
    {
        // each piece converted on its own, as a whole text is: a lone
        // surrogate at a piece's end is not held over to the next
        QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
        // requiredSpace gives the worst-case UTF-8 size, so appendToBuffer never writes past the
        // buffer; it returns the end of what it wrote.
        reserve(encoder.requiredSpace(text.size()));
        m_used = encoder.appendToBuffer(m_bytes.data() + m_used, text) - m_bytes.data();
    }
    void add(QByteArrayView ascii)
    {
        // Bytes are copied as they are, so only ASCII may be passed here.
        reserve(ascii.size());
        std::memcpy(m_bytes.data() + m_used, ascii.data(), size_t(ascii.size()));
        m_used += ascii.size();
    }
    void addNumber(qint64 n)
    {
        char digits[24];
        // Twenty-four characters hold any qint64 with its sign, so to_chars cannot run out of
        // room.
        const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
        add(QByteArrayView(digits, end - digits));
    }
    QByteArray take()
    {
        // Cuts the buffer to the bytes actually written and hands it over; call this once, after
        // the last add.
        m_bytes.resize(m_used);
        return std::move(m_bytes);
    }

private:
    void reserve(qsizetype more)
    {
        // Growth at least doubles the size, so many small adds cost amortised linear time.
        if (m_used + more > m_bytes.size())
            m_bytes.resize(std::max(m_bytes.size() * 2, m_used + more));
    }

    QByteArray m_bytes;
    qsizetype m_used = 0;
};

// An attribute value in double quotes, as XML reads it back unchanged.
QString attributeText(QStringView value)
{
    // Literal tab, LF and CR in an attribute value would be normalised to spaces when read back,
    // so they become character references. ">" needs no escape inside an attribute.
    QString result;
    result.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '&': result += QLatin1String("&amp;"); break;
        case '<': result += QLatin1String("&lt;"); break;
        case '"': result += QLatin1String("&quot;"); break;
        case '\t': result += QLatin1String("&#9;"); break;
        case '\n': result += QLatin1String("&#10;"); break;
        case '\r': result += QLatin1String("&#13;"); break;
        default: result += c;
        }
    }
    return result;
}

// The namespace declarations and attributes of the element the reader is
// on, as they stand in a start tag (" a=\"1\" x:b=\"2\""), without those
// of no namespace named in DROPPED.
QString attributesOf(const QXmlStreamReader &reader, std::initializer_list<QLatin1String> dropped)
{
    // Namespace declarations come first, then attributes. Values are escaped again because the
    // reader hands them back unescaped. For a row with r="3" spans="1:4" ht="20" and DROPPED {r,
    // spans}, the result is " ht=\"20\"".
    QString text;
    for (const QXmlStreamNamespaceDeclaration &declaration : reader.namespaceDeclarations()) {
        text += declaration.prefix().isEmpty() ? QStringLiteral(" xmlns=\"")
                                               : QStringLiteral(" xmlns:") + declaration.prefix().toString() + QStringLiteral("=\"");
        text += attributeText(declaration.namespaceUri()) + QLatin1Char('"');
    }
    for (const QXmlStreamAttribute &attribute : reader.attributes()) {
        // Only attributes without a namespace are matched against DROPPED, so x:r="1" is kept when
        // "r" is dropped.
        if (attribute.namespaceUri().isEmpty()
            && std::find(dropped.begin(), dropped.end(), attribute.name()) != dropped.end())
            continue;
        text += QLatin1Char(' ') + attribute.qualifiedName().toString() + QStringLiteral("=\"") + attributeText(attribute.value())
                + QLatin1Char('"');
    }
    return text;
}

// Where the tag the reader has just read starts in XML. Text before a tag
// comes as a token of its own that takes the tag's "<" along, so the tag is
// found back from its end; a tag holds no other "<".
qsizetype tagStart(const QString &xml, const QXmlStreamReader &reader)
{
    // characterOffset points just past the tag's ">", so searching backwards from the character
    // before it finds the tag's own "<".
    return xml.lastIndexOf(QLatin1Char('<'), reader.characterOffset() - 1);
}

// True when the start tag the reader has just read closes itself ("<a/>").
bool closesItself(const QString &xml, const QXmlStreamReader &reader)
{
    // Looks at the text up to the reader's offset, which ends with the tag just read.
    return QStringView(xml).left(reader.characterOffset()).endsWith(QLatin1String("/>"));
}

// 1 MiB; parts larger than this are deflated at Z_BEST_SPEED, all others at level 6.
constexpr qsizetype LargePart = 1 << 20;

// Builds the whole archive in a memory buffer, with entries in list order, and returns its bytes.
// Any failure throws XlsxError naming the part or FILE.
QByteArray zipParts(const QList<ZipPart> &parts, const QString &file)
{
    QBuffer buffer;
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdCreate))
        throw XlsxError(QStringLiteral("Das Zip-Archiv für %1 kann nicht angelegt werden.").arg(file));
    for (const ZipPart &part : parts) {
        QuaZipFile entry(&zip);
        // A long sheet is packed at the fastest level: a little larger, in
        // a fraction of the time.
        const int level = part.data.size() > LargePart ? Z_BEST_SPEED : 6;
        if (!entry.open(QIODevice::WriteOnly, QuaZipNewInfo(part.name), nullptr, 0, Z_DEFLATED, level)
            || entry.write(part.data) != part.data.size()) {
            throw XlsxError(QStringLiteral("Der Teil %1 kann nicht gepackt werden.").arg(part.name));
        }
        // Closing the entry flushes the deflate stream, so errors of that stage show only in the
        // error checked next.
        entry.close();
        if (entry.getZipError() != ZIP_OK)
            throw XlsxError(QStringLiteral("Der Teil %1 kann nicht gepackt werden.").arg(part.name));
    }
    // The central directory is written only on close, so the archive is complete only after this
    // returns without error.
    zip.close();
    if (zip.getZipError() != ZIP_OK)
        throw XlsxError(QStringLiteral("Das Zip-Archiv für %1 kann nicht abgeschlossen werden.").arg(file));
    return buffer.data();
}

void writeFile(const QString &file, const QByteArray &bytes)
{
    // A directory in FILE's place gets its own message before QSaveFile is tried.
    if (QFileInfo(file).isDir())
        throw XlsxError(QStringLiteral("Die Datei kann nicht geschrieben werden: an ihrer Stelle liegt ein Ordner."));
    // Unbuffered, so a disk that fills up fails the write itself: a buffered
    // file would only meet it while closing, and the earlier workbook would
    // be replaced by the truncated one.
    QSaveFile out(file);
    // Reset so that any errno seen afterwards comes from this open, write or commit.
    errno = 0;
    // QSaveFile writes to a temporary file and commit replaces FILE with it. If open or write
    // fails, commit is never reached, the temporary file is discarded, and an earlier FILE stays
    // as it was.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || out.write(bytes) != bytes.size()
        || !out.commit()) {
        throw XlsxError(FileErrorText(out));
    }
}

} // namespace

// Same letters as appendCellName: cellName(1, 28) is "AB1". A column of 0 gives only the row
// number.
QString cellName(int row, int column)
{
    QString letters;
    for (int c = column; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters + QString::number(row);
}

Workbook Workbook::open(const QString &file)
{
    // Native separators are used only in messages; the file is opened under FILE itself.
    const QString shown = QDir::toNativeSeparators(file);
    if (!QFileInfo(file).isFile())
        throw XlsxError(QStringLiteral("Die Datei %1 fehlt.").arg(shown));
    QuaZip zip(file);
    if (!zip.open(QuaZip::mdUnzip))
        throw XlsxError(QStringLiteral("Die Datei %1 ist keine Excel-Arbeitsmappe (kein Zip-Archiv).").arg(shown));

    Workbook book;
    // Every entry is read whole into memory in archive order, and save writes them back in that
    // order. Directory entries, whose names end in "/", are skipped.
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        const QString name = zip.getCurrentFileName();
        if (name.endsWith(QLatin1Char('/')))
            continue;
        QuaZipFile entry(&zip);
        if (!entry.open(QIODevice::ReadOnly))
            throw XlsxError(QStringLiteral("Die Datei %1 ist beschädigt (%2).").arg(shown, name));
        book.m_parts.append({name, entry.readAll()});
        entry.close();
        // The entry is checked after close, where minizip reports a checksum mismatch of the data
        // just read.
        if (entry.getZipError() != UNZ_OK)
            throw XlsxError(QStringLiteral("Die Datei %1 ist beschädigt (%2).").arg(shown, name));
    }
    // Names are matched case-insensitively and the first match is returned. The pointer points
    // into book.m_parts and stays usable only while that list is not changed.
    const auto partData = [&book](const QString &name) -> const QByteArray * {
        for (const ZipPart &part : book.m_parts) {
            if (part.name.compare(name, Qt::CaseInsensitive) == 0)
                return &part.data;
        }
        return nullptr;
    };
    const auto notAWorkbook = [&shown](const QString &what) {
        return XlsxError(QStringLiteral("Die Datei %1 ist keine Excel-Arbeitsmappe (%2).").arg(shown, what));
    };

    // package -> workbook part -> its first sheet
    const QByteArray *packageRels = partData(QStringLiteral("_rels/.rels"));
    if (!packageRels)
        throw notAWorkbook(QStringLiteral("_rels/.rels fehlt"));
    QString workbookPart;
    // If several relationships are of type officeDocument, the last one wins.
    for (const Relationship &r : readRelationships(*packageRels)) {
        if (r.type.endsWith(QLatin1String("/officeDocument")))
            workbookPart = partName(QString(), r.target);
    }
    const QByteArray *workbookXml = partData(workbookPart);
    const QByteArray *workbookRels = partData(relsOf(workbookPart));
    // The empty-name test matters: relsOf("") is "_rels/.rels", which exists, so without it a
    // missing workbook relationship would pass.
    if (workbookPart.isEmpty() || !workbookXml || !workbookRels)
        throw notAWorkbook(QStringLiteral("kein Arbeitsmappenteil"));

    QString sheetId;
    {
        QXmlStreamReader reader(*workbookXml);
        // Stops at the first sheet that has an r:id. A sheet without one still sets m_sheetName,
        // but the next sheet overwrites it.
        while (!reader.atEnd() && sheetId.isEmpty()) {
            reader.readNext();
            if (reader.isStartElement() && reader.name() == QLatin1String("sheet")) {
                book.m_sheetName = reader.attributes().value(QLatin1String("name")).toString();
                sheetId = reader.attributes().value(relationshipsNs, QLatin1String("id")).toString();
            }
        }
    }
    QString sheetPart;
    for (const Relationship &r : readRelationships(*workbookRels)) {
        if (r.id == sheetId)
            sheetPart = partName(folderOf(workbookPart), r.target);
        // Each si starts a new string, and every t inside it, such as the runs of rich text, is
        // appended. Text inside rPh phonetic runs is skipped. Indexes follow si order, and a t
        // before any si is ignored.
        if (r.type.endsWith(QLatin1String("/sharedStrings"))) {
            if (const QByteArray *strings = partData(partName(folderOf(workbookPart), r.target))) {
                QXmlStreamReader reader(*strings);
                int phonetic = 0;
                while (!reader.atEnd()) {
                    reader.readNext();
                    if (reader.isStartElement() && reader.name() == QLatin1String("si"))
                        book.m_sharedStrings.append(QString());
                    else if (reader.isStartElement() && reader.name() == QLatin1String("rPh"))
                        ++phonetic;
                    else if (reader.isEndElement() && reader.name() == QLatin1String("rPh"))
                        --phonetic;
                    else if (reader.isStartElement() && reader.name() == QLatin1String("t") && !phonetic
                             && !book.m_sharedStrings.isEmpty())
                        book.m_sharedStrings.last() += unescapeCellText(reader.readElementText());
                }
            }
        }
    }
    // The sheet is found case-insensitively among all parts; with duplicate names the last index
    // wins.
    for (qsizetype i = 0; i < book.m_parts.size(); ++i) {
        if (book.m_parts.at(i).name.compare(sheetPart, Qt::CaseInsensitive) == 0)
            book.m_sheetPart = int(i);
    }
    // Both an empty r:id and a relationship target that is not among the parts end here.
    if (sheetId.isEmpty() || book.m_sheetPart < 0)
        throw notAWorkbook(QStringLiteral("kein Tabellenblatt"));

    // The sheet: its rows are kept cell by cell, the rest as text.
    const QString problem = book.readSheet(QString::fromUtf8(book.m_parts.at(book.m_sheetPart).data));
    // readSheet returns an empty text on success, otherwise the problem used in the message.
    if (!problem.isEmpty())
        throw notAWorkbook(problem);
    return book;
}

// Splits the sheet XML into m_sheetHead (everything through the sheetData start tag), m_rows
// (cells kept as raw elements plus parsed values) and m_sheetTail (from the sheetData end tag to
// the end). Returns an empty text or a problem description.
QString Workbook::readSheet(const QString &xml)
{
    QXmlStreamReader reader(xml);

    // The head: everything up to and including the start of the cell area. A
    // dimension with a prefix is written without one, so that saving finds it.
    QString head;
    // Offset in XML up to which head already holds text. Only prefixed dimension elements are
    // rebuilt; everything between them is copied verbatim later.
    qsizetype copied = 0;
    bool found = false;
    while (!found && !reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement())
            continue;
        // Set before the dimension test, so the loop ends right after the sheetData start tag is
        // read.
        found = reader.name() == QLatin1String("sheetData");
        if (reader.name() != QLatin1String("dimension") || reader.prefix().isEmpty())
            continue;
        // <x:dimension ref="A1:C9"/> becomes <dimension ref="A1:C9" xmlns="…"/> with the same
        // namespace, so the unprefixed pattern in sheetBytes finds it. Its other attributes are
        // dropped.
        const qsizetype start = tagStart(xml, reader);
        const bool empty = closesItself(xml, reader);
        head += xml.mid(copied, start - copied) + QStringLiteral("<dimension ref=\"")
                + attributeText(reader.attributes().value(QLatin1String("ref"))) + QStringLiteral("\" xmlns=\"")
                + attributeText(reader.namespaceUri()) + (empty ? QStringLiteral("\"/>") : QStringLiteral("\">"));
        copied = reader.characterOffset();
        // skipCurrentElement moves to the dimension's end tag. The content in between is copied,
        // and the element is closed with an unprefixed end tag to match its rebuilt start tag.
        if (!empty) {
            reader.skipCurrentElement();
            head += xml.mid(copied, tagStart(xml, reader) - copied) + QStringLiteral("</dimension>");
            copied = reader.characterOffset();
        }
    }
    // Without a cell area there is nothing to read or write, so the sheet is rejected.
    if (!found)
        return QStringLiteral("Tabellenblatt ohne Zellbereich");

    // Rows and cells written here carry no prefix: with one on the sheet's
    // elements, the cell area makes the sheet's namespace the default.
    const qsizetype dataStart = tagStart(xml, reader);
    const QString dataName = reader.qualifiedName().toString();
    // A self-closing <sheetData/> is reopened as <sheetData> so that rows can be written inside
    // it; the tail then supplies the end tag.
    const bool noCells = closesItself(xml, reader);
    QString dataTag = xml.mid(dataStart, reader.characterOffset() - dataStart);
    if (noCells)
        dataTag = dataTag.chopped(2) + QLatin1Char('>');
    // The declaration goes right after "<" and the qualified name: "<x:sheetData>" becomes
    // "<x:sheetData xmlns=\"…\">".
    if (!reader.prefix().isEmpty())
        dataTag.insert(1 + dataName.size(), QStringLiteral(" xmlns=\"") + attributeText(reader.namespaceUri()) + QLatin1Char('"'));
    // Rebuilt head text, then the untouched text since the last copy, then the cell-area start
    // tag.
    m_sheetHead = head + xml.mid(copied, dataStart - copied) + dataTag;
    if (noCells) {
        // The end tag keeps the original qualified name, followed by the rest of the file.
        m_sheetTail = QStringLiteral("</") + dataName + QLatin1Char('>') + xml.mid(reader.characterOffset());
        return {};
    }

    // A row without a usable r is numbered one past the previous row: r="5" followed by an
    // unnumbered row gives 6.
    int rowNumber = 0;
    while (reader.readNextStartElement()) {
        if (reader.name() != QLatin1String("row")) {
            reader.skipCurrentElement();
            continue;
        }
        bool numbered = false;
        const int number = reader.attributes().value(QLatin1String("r")).toInt(&numbered);
        rowNumber = numbered ? number : rowNumber + 1;
        // Rows with the same number share one entry: their cells merge by column, and the later
        // row's attributes replace the earlier ones.
        Row &stored = m_rows[rowNumber];
        // r and spans are dropped because sheetBytes writes r itself; any other row attributes,
        // such as a height, are kept.
        stored.attributes = attributesOf(reader, {QLatin1String("r"), QLatin1String("spans")});
        // Position for cells without a usable reference; a referenced cell moves it, so later
        // unreferenced cells follow that cell.
        int column = 0;
        while (reader.readNextStartElement()) {
            if (reader.name() != QLatin1String("c")) {
                reader.skipCurrentElement();
                continue;
            }
            const qsizetype cellStart = tagStart(xml, reader);
            const QString cellTag = reader.qualifiedName().toString();
            const QXmlStreamAttributes attributes = reader.attributes();
            const QStringView reference = attributes.value(QLatin1String("r"));
            // Counts the leading A–Z letters and checks that the rest is an integer. The row part
            // is not used: the cell is stored under the current row. "B7" gives one letter; "b7"
            // gives none.
            qsizetype letters = 0;
            while (letters < reference.size() && reference.at(letters) >= QLatin1Char('A')
                   && reference.at(letters) <= QLatin1Char('Z'))
                ++letters;
            bool rowGiven = false;
            (void)reference.mid(letters).toInt(&rowGiven);
            const QString type = attributes.value(QLatin1String("t")).toString();
            CellValue value;
            value.style = attributes.value(QLatin1String("s")).toString();

            // its content: the value, the strings of an inline string
            // (without their phonetic reading) and whether it has a formula
            QString valueText;
            QString inlineText;
            // depth counts open elements, with c itself as 1. A v directly inside c is the value,
            // and f directly inside c marks a formula. Any t outside rPh adds to the inline text.
            // readElementText consumes the end tag, so v and t never raise depth.
            int depth = 1;
            int phonetic = 0;
            while (depth > 0 && !reader.atEnd()) {
                reader.readNext();
                if (reader.isEndElement()) {
                    --depth;
                    if (reader.name() == QLatin1String("rPh"))
                        --phonetic;
                } else if (reader.isStartElement()) {
                    if (reader.name() == QLatin1String("v") && depth == 1) {
                        valueText = reader.readElementText();
                    } else if (reader.name() == QLatin1String("t") && !phonetic) {
                        inlineText += reader.readElementText();
                    } else {
                        value.formula = value.formula || (reader.name() == QLatin1String("f") && depth == 1);
                        phonetic += reader.name() == QLatin1String("rPh");
                        ++depth;
                    }
                }
            }
            // A parse error stops the row loop too, and the final check then reports the sheet as
            // incomplete.
            if (reader.hasError())
                break;
            // inlineStr uses the unescaped t text. s looks up a shared string, where a non-numeric
            // or out-of-range index gives an empty text. str is a formula's string result,
            // unescaped. Every other type keeps the raw v text.
            if (type == QLatin1String("inlineStr")) {
                value.text = unescapeCellText(inlineText);
            } else if (type == QLatin1String("s")) {
                bool ok = false;
                const int index = valueText.toInt(&ok);
                value.text = ok ? m_sharedStrings.value(index) : QString();
            } else if (type == QLatin1String("str")) {
                value.text = unescapeCellText(valueText);
            } else {
                value.text = valueText;
            }

            // After the content loop the reader is on the cell's end, so this is the whole cell
            // element from "<" to its close.
            QString element = xml.mid(cellStart, reader.characterOffset() - cellStart);
            // Without a usable reference the cell takes the next column and gets an r inserted:
            // the third such cell of row 4 gets r="C4".
            if (letters > 0 && rowGiven) {
                column = columnNumber(reference.left(letters));
            } else {
                ++column;
                element.insert(1 + cellTag.size(), QStringLiteral(" r=\"%1\"").arg(cellName(rowNumber, column)));
            }
            // A later cell with the same column replaces the earlier one.
            stored.cells[column] = element;
            stored.values[column] = value;
        }
        if (reader.hasError())
            break;
    }
    // the reader stands on the end of the cell area; the rest is kept as text
    if (reader.hasError() || !reader.isEndElement())
        return QStringLiteral("Tabellenblatt unvollständig");
    // The tail starts at the "<" of the cell area's end tag.
    m_sheetTail = xml.mid(tagStart(xml, reader));
    return {};
}

// Returns nullptr when the row or the column was never read or set.
const Workbook::CellValue *Workbook::cellValue(int row, int column) const
{
    const auto r = m_rows.find(row);
    if (r == m_rows.end())
        return nullptr;
    const auto c = r->second.values.find(column);
    return c == r->second.values.end() ? nullptr : &c->second;
}

bool Workbook::isEmpty(int row, int column) const
{
    const CellValue *value = cellValue(row, column);
    // A formula cell counts as filled even when its cached text is empty.
    return !value || (!value->formula && value->text.isEmpty());
}

QString Workbook::text(int row, int column) const
{
    const CellValue *value = cellValue(row, column);
    return value ? value->text : QString();
}

// The bounds come from cells with non-empty text, yet the result always starts at row 1, column 1,
// with "" for missing cells. If only C2 has text, the result is 2 rows of 3 strings.
QList<QStringList> Workbook::usedRange() const
{
    int lastRow = 0;
    int lastColumn = 0;
    for (const auto &[row, stored] : m_rows) {
        for (const auto &[column, xml] : stored.cells) {
            if (!text(row, column).isEmpty()) {
                lastRow = std::max(lastRow, row);
                lastColumn = std::max(lastColumn, column);
            }
        }
    }
    QList<QStringList> result;
    for (int row = 1; row <= lastRow; ++row) {
        QStringList line;
        for (int column = 1; column <= lastColumn; ++column)
            line.append(text(row, column));
        result.append(line);
    }
    return result;
}

// Replaces the whole cell element, so any formula and other content are discarded while the cell's
// style index is kept. TYPEATTRIBUTE must be empty or start with a space, CONTENT must already be
// escaped XML, and VALUE is what text() returns afterwards.
void Workbook::setCell(int row, int column, const QString &typeAttribute, const QString &content,
                       const QString &value)
{
    // Creates the row and the cell value when absent; a new cell starts with an empty style, so no
    // s attribute is written.
    Row &stored = m_rows[row];
    CellValue &cell = stored.values[column];
    QString element;
    element.reserve(32 + cell.style.size() + typeAttribute.size() + content.size());
    element += QLatin1StringView("<c r=\"");
    appendCellName(element, row, column);
    element += QLatin1Char('"');
    if (!cell.style.isEmpty()) {
        element += QLatin1StringView(" s=\"");
        element += attributeText(cell.style);
        element += QLatin1Char('"');
    }
    element += typeAttribute;
    element += QLatin1Char('>');
    element += content;
    element += QLatin1StringView("</c>");
    stored.cells[column] = std::move(element);
    cell.text = value;
    // Cleared so that isEmpty reflects the new value rather than a formula the cell had before.
    cell.formula = false;
}

void Workbook::setText(int row, int column, const QString &value)
{
    static const QString inlineType = QStringLiteral(" t=\"inlineStr\"");
    // Whitespace at either end would be dropped on reading unless the t element has
    // xml:space="preserve": " a" needs it, "a b" does not.
    const bool blanksAtEdge = !value.isEmpty() && (value.front().isSpace() || value.back().isSpace());
    QString content;
    content.reserve(40 + value.size());
    content += blanksAtEdge ? QLatin1StringView("<is><t xml:space=\"preserve\">") : QLatin1StringView("<is><t>");
    content += escapeText(value);
    content += QLatin1StringView("</t></is>");
    // The stored value is the raw text, while the element holds the escaped form.
    setCell(row, column, inlineType, content, value);
}

void Workbook::setNumber(int row, int column, qint64 value)
{
    QString content;
    content.reserve(32);
    content += QLatin1StringView("<v>");
    const QString number = QString::number(value);
    content += number;
    content += QLatin1StringView("</v>");
    // No t attribute means a number cell; its text is the decimal form, such as "-42".
    setCell(row, column, QString(), content, number);
}

void Workbook::selectA1()
{
    // the head ends inside the cell area, so the reader stops there
    QXmlStreamReader reader(m_sheetHead);
    QString head;
    qsizetype copied = 0;
    while (!reader.atEnd()) {
        // Each selection start tag in the head gets activeCell and sqref set to A1. Its other
        // attributes and namespace declarations, such as pane, are kept, and the text between tags
        // is copied verbatim.
        if (reader.readNext() != QXmlStreamReader::StartElement || reader.name() != QLatin1String("selection"))
            continue;
        const qsizetype start = tagStart(m_sheetHead, reader);
        head += m_sheetHead.mid(copied, start - copied) + QLatin1Char('<') + reader.qualifiedName().toString()
                + QStringLiteral(" activeCell=\"A1\" sqref=\"A1\"")
                + attributesOf(reader, {QLatin1String("activeCell"), QLatin1String("activeCellId"), QLatin1String("sqref")})
                + (closesItself(m_sheetHead, reader) ? QStringLiteral("/>") : QStringLiteral(">"));
        copied = reader.characterOffset();
    }
    // Whatever follows the last selection, through the cell-area start tag, is kept unchanged.
    head += QStringView(m_sheetHead).mid(copied);
    m_sheetHead = head;
}

// Joins the head, each stored row and cell, and the tail into UTF-8 sheet XML, with the dimension
// set to the bounds of the stored cells.
QByteArray Workbook::sheetBytes() const
{
    int firstRow = 0, lastRow = 0, firstColumn = 0, lastColumn = 0;
    qsizetype expected = m_sheetHead.size() + m_sheetTail.size() + 64;
    for (const auto &[row, stored] : m_rows) {
        expected += 32 + stored.attributes.size();
        for (const auto &[column, xml] : stored.cells) {
            expected += xml.size();
            // Row and column numbers start at 1, so 0 means "none yet". Cells in B2 and D5 give
            // the range "B2:D5"; no cells give "A1". Empty cells count too.
            firstRow = firstRow ? std::min(firstRow, row) : row;
            lastRow = std::max(lastRow, row);
            firstColumn = firstColumn ? std::min(firstColumn, column) : column;
            lastColumn = std::max(lastColumn, column);
        }
    }
    QString head = m_sheetHead;
    static const QRegularExpression dimension(QStringLiteral(R"re(<dimension\s+ref="[^"]*")re"));
    const QString range = firstRow ? cellName(firstRow, firstColumn) + QLatin1Char(':') + cellName(lastRow, lastColumn)
                                   : QStringLiteral("A1");
    // Rewrites the ref of every unprefixed dimension start tag in the head; readSheet has already
    // stripped the prefix from prefixed ones.
    head.replace(dimension, QStringLiteral("<dimension ref=\"") + range + QLatin1Char('"'));

    // One eighth extra covers multi-byte UTF-8 characters before the writer has to grow.
    Utf8Writer out(expected + expected / 8);
    out.add(head);
    for (const auto &[row, stored] : m_rows) {
        // A row with neither cells nor attributes is left out; one with attributes only, such as a
        // height, is written as a self-closing row.
        if (stored.cells.empty() && stored.attributes.trimmed().isEmpty())
            continue;
        out.add(QByteArrayView("<row r=\""));
        out.addNumber(row);
        out.add(QByteArrayView("\""));
        out.add(stored.attributes);
        if (stored.cells.empty()) {
            out.add(QByteArrayView("/>"));
            continue;
        }
        out.add(QByteArrayView(">"));
        for (const auto &[column, xml] : stored.cells)
            out.add(xml);
        out.add(QByteArrayView("</row>"));
    }
    out.add(m_sheetTail);
    return out.take();
}

// Every part is written back as read, except the rebuilt sheet and the calcChain changes below.
// m_sheetPart is the index that open found.
void Workbook::save(const QString &file) const
{
    QList<ZipPart> parts = m_parts;
    parts[m_sheetPart].data = sheetBytes();
    // A workbook made from a template is an ordinary workbook: Excel refuses
    // an .xlsx whose main part still says "template". Excel's list of formula
    // cells (calcChain) is dropped, as cells written here may have held
    // formulas; Excel builds the list anew.
    static const QRegularExpression calcChainOverride(QStringLiteral(R"re(<Override\b[^>]*calcChain[^>]*/>)re"));
    static const QRegularExpression calcChainRelationship(QStringLiteral(R"re(<Relationship\b[^>]*/calcChain"[^>]*/>)re"));
    // The calcChain part is removed by exact name, and its content-type override and workbook
    // relationship are removed below, so nothing still refers to it.
    parts.removeIf([](const ZipPart &part) { return part.name == QLatin1String("xl/calcChain.xml"); });
    for (ZipPart &part : parts) {
        if (part.name == QLatin1String("[Content_Types].xml")) {
            QString types = QString::fromUtf8(part.data);
            // The template content type of the main part is switched to the workbook content type.
            types.replace(QLatin1String("spreadsheetml.template.main+xml"), QLatin1String("spreadsheetml.sheet.main+xml"));
            types.remove(calcChainOverride);
            part.data = types.toUtf8();
        } else if (part.name == QLatin1String("xl/_rels/workbook.xml.rels")) {
            part.data = QString::fromUtf8(part.data).remove(calcChainRelationship).toUtf8();
        }
    }
    // The whole archive is built in memory before writeFile replaces FILE in one step.
    writeFile(file, zipParts(parts, QDir::toNativeSeparators(file)));
}

// Writes a seven-part package whose main part has the template content type, so Workbook::open
// followed by save turns it into an ordinary workbook. Row 1 holds HEADINGS as inline strings with
// cell style 1, the bold font. Columns 1 to 5 get fixed widths.
void createTemplate(const QString &file, const QString &sheetName, const QStringList &headings)
{
    const QByteArray contentTypes = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
        R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
        R"(<Default Extension="xml" ContentType="application/xml"/>)"
        R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.template.main+xml"/>)"
        R"(<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)"
        R"(<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>)"
        R"(<Override PartName="/docProps/app.xml" ContentType="application/vnd.openxmlformats-officedocument.extended-properties+xml"/>)"
        R"(</Types>)";
    const QByteArray packageRels = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>)"
        R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties" Target="docProps/app.xml"/>)"
        R"(</Relationships>)";
    const QByteArray app = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Properties xmlns="http://schemas.openxmlformats.org/officeDocument/2006/extended-properties"><Application>Tarvolo</Application></Properties>)";
    // escapeText leaves double quotes alone, so they are written as &quot; because the name sits
    // in a double-quoted attribute.
    const QByteArray workbook = QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
        R"(<bookViews><workbookView/></bookViews><sheets><sheet name="%1" sheetId="1" r:id="rId1"/></sheets></workbook>)")
                                    .arg(escapeText(sheetName).replace(QLatin1Char('"'), QLatin1String("&quot;")))
                                    .toUtf8();
    const QByteArray workbookRels = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
        R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)"
        R"(</Relationships>)";
    const QByteArray styles = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
        R"(<fonts count="2"><font><sz val="11"/><name val="Calibri"/><family val="2"/></font>)"
        R"(<font><b/><sz val="11"/><name val="Calibri"/><family val="2"/></font></fonts>)"
        R"(<fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills>)"
        R"(<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>)"
        R"(<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>)"
        R"(<cellXfs count="2"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>)"
        R"(<xf numFmtId="0" fontId="1" fillId="0" borderId="0" xfId="0" applyFont="1"/></cellXfs>)"
        R"(<cellStyles count="1"><cellStyle name="Standard" xfId="0" builtinId="0"/></cellStyles>)"
        R"(</styleSheet>)";

    QString headingCells;
    // Heading n goes to row 1, column n: three headings fill A1, B1 and C1, and the dimension
    // becomes "A1:C1".
    for (int column = 1; column <= headings.size(); ++column) {
        headingCells += QStringLiteral(R"(<c r="%1" s="1" t="inlineStr"><is><t>%2</t></is></c>)")
                            .arg(cellName(1, column), escapeText(headings.at(column - 1)));
    }
    // With no headings the dimension reads "A1:A1".
    const QString lastHeading = headings.isEmpty() ? QStringLiteral("A1") : cellName(1, int(headings.size()));
    const QByteArray sheet = QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
        R"(<dimension ref="A1:%1"/><sheetViews><sheetView tabSelected="1" workbookViewId="0">)"
        R"(<selection activeCell="A1" sqref="A1"/></sheetView></sheetViews>)"
        R"(<sheetFormatPr defaultRowHeight="15"/>)"
        R"(<cols><col min="1" max="1" width="18" customWidth="1"/><col min="2" max="3" width="10" customWidth="1"/>)"
        R"(<col min="4" max="5" width="14" customWidth="1"/></cols>)"
        R"(<sheetData><row r="1">%2</row></sheetData>)"
        R"(<pageMargins left="0.7" right="0.7" top="0.79" bottom="0.79" header="0.3" footer="0.3"/></worksheet>)")
                                 .arg(lastHeading, headingCells)
                                 .toUtf8();

    // List order is the order of the entries in the archive.
    const QList<ZipPart> parts{
        {QStringLiteral("[Content_Types].xml"), contentTypes},
        {QStringLiteral("_rels/.rels"), packageRels},
        {QStringLiteral("docProps/app.xml"), app},
        {QStringLiteral("xl/workbook.xml"), workbook},
        {QStringLiteral("xl/_rels/workbook.xml.rels"), workbookRels},
        {QStringLiteral("xl/styles.xml"), styles},
        {QStringLiteral("xl/worksheets/sheet1.xml"), sheet},
    };
    writeFile(file, zipParts(parts, QDir::toNativeSeparators(file)));
}

} // namespace xlsx
