/*
 * Text helpers for the shop exchange. The first group converts text to bytes through AnsiText and
 * encodes them byte by byte: as hex, with letters rotated, or as URL form data. Other helpers
 * build the client identity from network adapters, the user name and the computer name. ShopXml
 * escapes, rebuilds and masks XML. The last helper formats the program version label. Every
 * byte-level helper works on the AnsiText bytes, so how non-ASCII characters come out depends on
 * that conversion.
 */
#include "shop/ShopText.h"

#include "shop/AnsiText.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QRegularExpression>
#include <QXmlStreamReader>

// Writes the high nibble first, then the low one, as upper-case digits: 0x3A gives "3A" and 0x07
// gives "07".
QString ByteToHex(unsigned char value)
{
    static const char digits[] = "0123456789ABCDEF";
    const QChar pair[2] = {QChar::fromLatin1(digits[value >> 4]), QChar::fromLatin1(digits[value & 0x0F])};
    return QString(pair, 2);
}

// Two hex digits for each AnsiText byte, so "Ab" gives "4162" and an empty text gives an empty
// result.
QString HexEncodeAnsi(const QString &text)
{
    QString hex;
    const QByteArray bytes = AnsiText::fromUnicode(text);
    hex.reserve(bytes.size() * 2);
    for (const char b : bytes)
        hex += ByteToHex(static_cast<unsigned char>(b));
    return hex;
}

// Rotates only the ASCII letters by 13 within their case and leaves all other bytes as they are.
// Applying the function twice gives back the input.
QString RotateLetters(const QString &text)
{
    QByteArray bytes = AnsiText::fromUnicode(text);
    for (char &b : bytes) {
        if ((b >= 'a' && b <= 'm') || (b >= 'A' && b <= 'M'))
            b = static_cast<char>(b + 13);
        else if ((b >= 'n' && b <= 'z') || (b >= 'N' && b <= 'Z'))
            b = static_cast<char>(b - 13);
    }
    return AnsiText::toUnicode(bytes);
}

// Form encoding: a space becomes '+', ASCII letters and digits stay, and every other byte becomes
// %XX in upper case. For example "a b-1" gives "a+b%2D1".
QString UrlEncode(const QString &text)
{
    QString encoded;
    const QByteArray bytes = AnsiText::fromUnicode(text);
    encoded.reserve(bytes.size() * 3);
    for (const char b : bytes) {
        const auto value = static_cast<unsigned char>(b);
        if (value == ' ')
            encoded += QLatin1Char('+');
        else if ((value >= '0' && value <= '9') || (value >= 'A' && value <= 'Z')
                 || (value >= 'a' && value <= 'z'))
            encoded += QLatin1Char(b);
        else
            encoded += QLatin1Char('%') + ByteToHex(value);
    }
    return encoded;
}

// Reverses UrlEncode: '+' becomes a space and %XX becomes its byte. A '%' without two following
// hex digits is kept as a literal '%', and the scan goes on after it. The collected bytes are
// converted back through AnsiText.
QString UrlDecode(const QByteArray &encoded)
{
    QByteArray bytes;
    bytes.reserve(encoded.size());
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        const char c = encoded.at(i);
        if (c == '+') {
            bytes.append(' ');
        } else if (c == '%' && i + 2 < encoded.size()) {
            bool ok = false;
            const int value = encoded.mid(i + 1, 2).toInt(&ok, 16);
            if (ok) {
                bytes.append(static_cast<char>(value));
                i += 2;
            } else {
                bytes.append(c);
            }
        } else {
            bytes.append(c);
        }
    }
    return AnsiText::toUnicode(bytes);
}

// Lists only interfaces that are up, are not loopback and have at least one address entry. Each
// address is listed without its scope id. The MAC address is upper-cased.
NetworkAdapterList SystemNetworkAdapters()
{
    QList<NetworkAdapter> adapters;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        const auto flags = interface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        const auto entries = interface.addressEntries();
        if (entries.isEmpty())
            continue;
        NetworkAdapter adapter;
        adapter.readable = interface.isValid();
        for (const QNetworkAddressEntry &entry : entries) {
            QHostAddress address = entry.ip();
            address.setScopeId(QString()); // "fe80::1%eth0" is listed without its zone
            adapter.addresses << address.toString();
        }
        adapter.macAddress = interface.hardwareAddress().toUpper();
        adapters << adapter;
    }
    return adapters;
}

// Writes each readable adapter as "A1 A2|MAC|", with its addresses separated by spaces. Two
// adapters give "A1|M1|A2 A3|M2|". When no list is given, the result is the fallback text alone.
QString NetworkAdapterText(const NetworkAdapterList &adapters)
{
    const QString fallback = QString::fromLatin1(AdapterFallbackText);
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

// Joins the three parts with '|' and then strips every ',', '.' and ':' from the whole string. The
// dots of IPv4 addresses and the colons of MAC and IPv6 addresses therefore disappear, so "AA:BB"
// becomes "AABB".
QString PlainClientIdentity(const QString &networkPart, const QString &userName,
                            const QString &computerName)
{
    QString plain = networkPart + QLatin1Char('|') + userName + QLatin1Char('|') + computerName;
    plain.remove(QLatin1Char(','));
    plain.remove(QLatin1Char('.'));
    plain.remove(QLatin1Char(':'));
    return plain;
}

namespace ShopXml {

// Escapes only '&', '<' and '>'. Double quotes pass through here; attributeValue adds them for
// attribute values.
QString text(const QString &value)
{
    QString escaped;
    escaped.reserve(value.size());
    for (const QChar c : value) {
        if (c == QLatin1Char('&'))
            escaped += QLatin1String("&amp;");
        else if (c == QLatin1Char('<'))
            escaped += QLatin1String("&lt;");
        else if (c == QLatin1Char('>'))
            escaped += QLatin1String("&gt;");
        else
            escaped += c;
    }
    return escaped;
}

// Any "]]>" inside the value is split across two CDATA sections, so the section's terminator never
// appears before the real end.
QString cdata(const QString &value)
{
    QString inner = value;
    inner.replace(QLatin1String("]]>"), QLatin1String("]]]]><![CDATA[>"));
    return QLatin1String("<![CDATA[") + inner + QLatin1String("]]>");
}

namespace {
// Attributes are written in double quotes, so '"' must also be escaped.
QString attributeValue(QStringView value)
{
    QString escaped = text(value.toString());
    escaped.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    return escaped;
}
} // namespace

// Rebuilds the document from the parser's tokens, escaping text and attribute values again on the
// way. With namespace processing off, prefixed names come back exactly as written. A parse error
// anywhere gives an empty string, never a partial document.
QString serialize(const QString &document)
{
    QXmlStreamReader reader(document);
    reader.setNamespaceProcessing(false);
    QString out;
    out.reserve(document.size());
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
            add(reader.isCDATA() ? cdata(reader.text().toString()) : text(reader.text().toString()));
            break;
        case QXmlStreamReader::Comment:
            add(QLatin1String("<!--"), reader.text(), QLatin1String("-->"));
            break;
        case QXmlStreamReader::ProcessingInstruction:
            add(QLatin1String("<?"), reader.processingInstructionTarget());
            if (!reader.processingInstructionData().isEmpty())
                add(QLatin1Char(' '), reader.processingInstructionData());
            add(QLatin1String("?>"));
            break;
        case QXmlStreamReader::EntityReference:
            // Entity references the reader did not resolve are written back as "&name;".
            add(QLatin1Char('&'), reader.name(), QLatin1Char(';'));
            break;
        default:
            break;
        }
    }
    // Tokens read before an error are dropped along with the rest of the output.
    return reader.hasError() ? QString() : out;
}

// The non-greedy match masks each listed element on its own, and \1 requires the matching closing
// tag. Opening tags that carry attributes do not match the pattern and stay unmasked.
QString maskSecrets(const QString &document)
{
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
