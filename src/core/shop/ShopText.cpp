/*
 * Turns the text of a web shop exchange into the forms it travels in: Windows-1252 bytes as hex,
 * form encoding, letter rotation, the network part of the client identity, a short excerpt of an
 * answer for a message box, and XML pieces. Every XML helper runs on scan, which splits a value
 * into runs an XML 1.0 document can carry and the single characters it cannot. text, cdata,
 * carriable, carries and visible differ only in what they do with those two parts. serialize reads
 * a whole document through the parser and writes it back with these same helpers, so its text is
 * escaped exactly as directly built text is.
 */
#include "core/shop/ShopText.h"

#include "core/app/Cp1252.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <algorithm>

// Upper-case hex of the code page bytes, two digits per byte, so a character such as "é" that is
// one byte in Windows-1252 gives two digits.
QString HexEncodeAnsi(const QString &text) { return QString::fromLatin1(Cp1252::encode(text).toHex().toUpper()); }

QString RotateLetters(const QString &text)
{
    // Works on the encoded bytes so each character is one byte; only ASCII letters fall in the
    // ranges below, so every other byte passes unchanged. Example: "Abz" gives "Nom", and "Nom"
    // gives "Abz" again.
    QByteArray bytes = Cp1252::encode(text);
    for (char &b : bytes) {
        if ((b >= 'a' && b <= 'm') || (b >= 'A' && b <= 'M'))
            b = static_cast<char>(b + 13);
        else if ((b >= 'n' && b <= 'z') || (b >= 'N' && b <= 'Z'))
            b = static_cast<char>(b - 13);
    }
    return Cp1252::decode(bytes);
}

QString UrlEncode(const QString &text)
{
    // letters and digits stay, a blank is "+", every other byte "%XX"
    // (also the "-._~" that percent encoding would leave as they are)
    QByteArray encoded = Cp1252::encode(text).toPercentEncoding(" ", "-._~");
    // The blank was kept out of percent encoding only so it can become "+" here; "a b-c" gives
    // "a+b%2Dc".
    return QString::fromLatin1(encoded.replace(' ', '+'));
}

QString UrlDecode(const QByteArray &encoded)
{
    // Copies ENCODED because replace works in place; "+" becomes a blank before the percent
    // decoding, so an encoded "%2B" still comes out as "+".
    return Cp1252::decode(QByteArray::fromPercentEncoding(QByteArray(encoded).replace('+', ' ')));
}

NetworkAdapterList SystemNetworkAdapters()
{
    QList<NetworkAdapter> adapters;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        const auto flags = interface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        const auto entries = interface.addressEntries();
        // An interface that is up but has no address entry is left out of the identity.
        if (entries.isEmpty())
            continue;
        NetworkAdapter adapter;
        // Whether Qt could read the interface; NetworkAdapterText puts the fallback in place of
        // one that could not be read.
        adapter.readable = interface.isValid();
        for (const QNetworkAddressEntry &entry : entries) {
            QHostAddress address = entry.ip();
            address.setScopeId(QString()); // "fe80::1%eth0" is listed without its zone
            adapter.addresses << address.toString();
        }
        // Upper case, so the MAC has the same form whatever case the system reports.
        adapter.macAddress = interface.hardwareAddress().toUpper();
        adapters << adapter;
    }
    return adapters;
}

QString NetworkAdapterText(const NetworkAdapterList &adapters)
{
    const QString fallback = QString::fromLatin1(AdapterFallbackText);
    // No list at all gives only the fallback; an empty list gives an empty text.
    if (!adapters)
        return fallback;
    QString text;
    for (const NetworkAdapter &adapter : *adapters) {
        // An adapter that cannot be read throws away what was gathered so
        // far; the next adapters are still appended after the fallback.
        if (!adapter.readable) {
            text = fallback;
            continue;
        }
        text += adapter.addresses.join(QLatin1Char(' ')) + QLatin1Char('|') + adapter.macAddress
                + QLatin1Char('|');
    }
    return text;
}

QString PlainClientIdentity(const QString &networkPart, const QString &userName,
                            const QString &computerName)
{
    QString plain = networkPart + QLatin1Char('|') + userName + QLatin1Char('|') + computerName;
    plain.remove(QLatin1Char(','));
    plain.remove(QLatin1Char('.'));
    plain.remove(QLatin1Char(':'));
    return plain;
}

QString ShopExcerpt(const QString &text, int maxChars, int maxLines)
{
    QString excerpt;
    excerpt.reserve(std::min<qsizetype>(text.size(), maxChars));
    int lines = 1;
    bool cut = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // The length is checked before the next character is added, so the excerpt can reach
        // MAXCHARS exactly and counts as cut only when text is left over.
        if (excerpt.size() >= maxChars) {
            cut = true;
            break;
        }
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            continue; // CR LF counts as one line break
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            // LINES starts at 1 for the first line; with MAXLINES 1, "ab\r\ncd" skips the CR, the
            // LF raises LINES to 2 and the excerpt ends as "ab …".
            if (++lines > maxLines) {
                cut = true;
                break;
            }
            excerpt += QLatin1Char('\n');
        } else if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Surrogate
                   || c.unicode() >= 0xFFFE) {
            // Control characters (tab included), every surrogate code unit and U+FFFE/U+FFFF each
            // become one blank.
            excerpt += QLatin1Char(' ');
        } else {
            excerpt += c;
        }
    }
    if (cut) {
        // the rest of the text is not worth a screen
        if (excerpt.size() > 0 && excerpt.at(excerpt.size() - 1).isHighSurrogate())
            excerpt.chop(1);
        // The marker is added after the cut, so a cut excerpt can be two characters longer than
        // MAXCHARS.
        excerpt += QStringLiteral(" …");
    }
    return excerpt;
}

namespace ShopXml {

namespace {

bool isXmlChar(char32_t c)
{
    // The Char production of XML 1.0: tab, LF, CR and everything from U+0020 up, except the
    // surrogate range, U+FFFE and U+FFFF.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
           || (c >= 0x10000 && c <= 0x10FFFF);
}

// Calls KEEP(piece) for each run of carriable characters and DROP(code) for
// each character that is not (a lone surrogate counts as one).
template<typename Keep, typename Drop>
void scan(const QString &value, Keep keep, Drop drop)
{
    // START is the first character not yet handed to KEEP; it jumps past each dropped character.
    qsizetype start = 0;
    for (qsizetype i = 0; i < value.size();) {
        char32_t code = value.at(i).unicode();
        qsizetype width = 1;
        // A valid surrogate pair is tested as one code point of width 2. Example: "a\x01b" gives
        // KEEP("a"), DROP(1), KEEP("b").
        if (value.at(i).isHighSurrogate() && i + 1 < value.size() && value.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(value.at(i), value.at(i + 1));
            width = 2;
        } else if (value.at(i).isSurrogate()) {
            code = 0xFFFF; // unpaired: no character at all
        }
        if (!isXmlChar(code)) {
            keep(QStringView(value).mid(start, i - start));
            // A lone surrogate is reported by its own unit value (0xD800 gives 0xD800), not by the
            // 0xFFFF used for the test.
            drop(value.at(i).isSurrogate() && width == 1 ? char32_t(value.at(i).unicode()) : code);
            start = i + width;
        }
        i += width;
    }
    // The last run is handed over even when empty, so callers need no check at the end.
    keep(QStringView(value).mid(start));
}

QString controlName(char32_t code)
{
    static const char *const names[32] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL",
                                           "BS",  "HT",  "LF",  "VT",  "FF",  "CR",  "SO",  "SI",
                                           "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB",
                                           "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};
    // Codes below 32 take their ASCII control name from the table: 27 gives "[ESC]".
    if (code < 32)
        return QLatin1Char('[') + QLatin1String(names[code]) + QLatin1Char(']');
    // Any other code as at least four upper-case hex digits: 0xFFFF gives "[U+FFFF]", a lone
    // 0xDC00 gives "[U+DC00]".
    return QStringLiteral("[U+%1]").arg(QString::number(uint(code), 16).toUpper().rightJustified(4, QLatin1Char('0')));
}

} // namespace

bool carries(const QString &value)
{
    // An empty value counts as carried: DROP is never called and ALL stays true.
    bool all = true;
    scan(value, [](QStringView) {}, [&all](char32_t) { all = false; });
    return all;
}

QString carriable(const QString &value)
{
    QString kept;
    kept.reserve(value.size());
    scan(value, [&kept](QStringView piece) { kept += piece; }, [](char32_t) {});
    return kept;
}

QString visible(const QString &value)
{
    QString shown;
    shown.reserve(value.size());
    // Example: "a\x1Db" gives "a[GS]b".
    scan(value, [&shown](QStringView piece) { shown += piece; },
         [&shown](char32_t code) { shown += controlName(code); });
    return shown;
}

QString text(const QString &value)
{
    // Characters a document cannot carry stay out: one of them would make
    // the whole request unreadable, and the shop would get nothing at all.
    QString escaped;
    escaped.reserve(value.size());
    scan(
        value,
        [&escaped](QStringView piece) {
            // Only carried runs reach this loop; a double quote stays as it is here and is escaped
            // only by attributeValue.
            for (const QChar c : piece) {
                if (c == QLatin1Char('&'))
                    escaped += QLatin1String("&amp;");
                else if (c == QLatin1Char('<'))
                    escaped += QLatin1String("&lt;");
                else if (c == QLatin1Char('>'))
                    escaped += QLatin1String("&gt;");
                else if (c == QLatin1Char('\r'))
                    escaped += QLatin1String("&#13;");
                else
                    escaped += c;
            }
        },
        [](char32_t) {});
    return escaped;
}

QString cdata(const QString &value)
{
    QString inner = carriable(value);
    // "a]]>b" becomes "a]]]]><![CDATA[>b": the first section ends after "]]" and the next one
    // starts with ">".
    inner.replace(QLatin1String("]]>"), QLatin1String("]]]]><![CDATA[>"));
    // A parser reads a carriage return inside a section as a line feed: it
    // stands between two sections as a character reference instead.
    inner.replace(QLatin1Char('\r'), QLatin1String("]]>&#13;<![CDATA["));
    // Example with a carriage return: "x\ry" gives "<![CDATA[x]]>&#13;<![CDATA[y]]>".
    return QLatin1String("<![CDATA[") + inner + QLatin1String("]]>");
}

namespace {
QString attributeValue(QStringView value)
{
    QString escaped = text(value.toString());
    // The reader hands over the decoded value, so it is escaped again like element text, and the
    // double quote that delimits the value becomes "&quot;".
    escaped.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    return escaped;
}
} // namespace

QString serialize(const QString &document)
{
    QXmlStreamReader reader(document);
    // With namespace processing off, prefixed names are written back through qualifiedName as they
    // were read.
    reader.setNamespaceProcessing(false);
    QString out;
    out.reserve(document.size());
    // Appends any number of pieces of any type that QString::append takes.
    const auto add = [&out](auto... pieces) { (out.append(pieces), ...); };
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartDocument:
            // Only a document that declares itself gets a declaration back.
            if (!reader.documentVersion().isEmpty()) {
                add(QLatin1String("<?xml version=\""), reader.documentVersion(), QLatin1Char('"'));
                if (!reader.documentEncoding().isEmpty())
                    add(QLatin1String(" encoding=\""), reader.documentEncoding(), QLatin1Char('"'));
                if (reader.isStandaloneDocument())
                    add(QLatin1String(" standalone=\"yes\""));
                add(QLatin1String("?>"));
            }
            break;
        case QXmlStreamReader::DTD:
            add(reader.text());
            break;
        case QXmlStreamReader::StartElement: {
            add(QLatin1Char('<'), reader.qualifiedName());
            const auto attributes = reader.attributes();
            for (const QXmlStreamAttribute &attribute : attributes)
                add(QLatin1Char(' '), attribute.qualifiedName(), QLatin1String("=\""),
                    attributeValue(attribute.value()), QLatin1Char('"'));
            add(QLatin1Char('>'));
            break;
        }
        case QXmlStreamReader::EndElement:
            add(QLatin1String("</"), reader.qualifiedName(), QLatin1Char('>'));
            break;
        case QXmlStreamReader::Characters:
            // The reader hands over unescaped text; a CDATA section stays a section and other text
            // is escaped again, so "&amp;" in the input comes back as "&amp;".
            add(reader.isCDATA() ? cdata(reader.text().toString()) : text(reader.text().toString()));
            break;
        case QXmlStreamReader::Comment:
            // Comment text is written back as read, without escaping.
            add(QLatin1String("<!--"), reader.text(), QLatin1String("-->"));
            break;
        case QXmlStreamReader::ProcessingInstruction:
            add(QLatin1String("<?"), reader.processingInstructionTarget());
            if (!reader.processingInstructionData().isEmpty())
                add(QLatin1Char(' '), reader.processingInstructionData());
            add(QLatin1String("?>"));
            break;
        case QXmlStreamReader::EntityReference:
            // An entity the reader reports as a reference is written back by its name, not
            // expanded.
            add(QLatin1Char('&'), reader.name(), QLatin1Char(';'));
            break;
        // The document's end and tokens without content add nothing.
        default:
            break;
        }
    }
    // A parse error throws away everything built so far; an empty text means the document was not
    // well-formed.
    return reader.hasError() ? QString() : out;
}

QString maskSecrets(const QString &document)
{
    // Compiled once. The backreference ends a value only at the closing tag of the same name, the
    // lazy match stops at the first such tag, and values spanning lines match too:
    // "<dopwd>abc</dopwd>" becomes "<dopwd>*****</dopwd>".
    static const QRegularExpression secret(
        QStringLiteral("<(apipwd|apisec|dopwd|dologin|dotok)>.*?</\\1>"),
        QRegularExpression::DotMatchesEverythingOption);
    QString masked = document;
    masked.replace(secret, QStringLiteral("<\\1>*****</\\1>"));
    return masked;
}

} // namespace ShopXml

QString ProgramVersionText()
{
    QStringList parts = QString::fromLatin1(TARVOLO_VERSION).split(QLatin1Char('.'));
    while (parts.size() < 3)
        parts << QStringLiteral("0");
    QStringList numbers;
    for (int i = 0; i < 3; ++i)
        numbers << QString::number(parts.at(i).toInt());
    return QLatin1Char('V') + numbers.join(QLatin1Char('.'));
}
