#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Text routines of the web shop exchange: the hex form of the client
// identity, the letter rotation that obscures login data, token and article
// answers, the form encoding of the request body, and the pieces of XML the
// request documents are made of.

// The hex form of the text's Windows-1252 bytes ("abc|" gives "6162637C");
// characters without a byte there are encoded as "?" (3F).
QString HexEncodeAnsi(const QString &text);
// Every ASCII letter moved by 13 places; other characters of the code page
// stay, characters outside it become "?". Applying it twice gives the text back.
QString RotateLetters(const QString &text);
// Form encoding of the Windows-1252 bytes: blank "+", digits and ASCII
// letters as they are, every other byte "%XX" with upper-case hex digits.
QString UrlEncode(const QString &text);
// The inverse of UrlEncode (also takes lower-case hex digits).
QString UrlDecode(const QByteArray &encoded);

// One IP-enabled network adapter as the identity sees it.
struct NetworkAdapter
{
    QStringList addresses; // in the system's order
    QString macAddress;    // "00:1A:2B:3C:4D:5E"
    bool readable = true;  // false: its properties could not be read
};
// The adapter list, or nothing when the system could not be asked.
using NetworkAdapterList = std::optional<QList<NetworkAdapter>>;

// The adapters of this computer that are up, not loopback and have IP
// addresses, in the system's order.
NetworkAdapterList SystemNetworkAdapters();

// The text shown in place of the adapters when they cannot be read.
inline constexpr const char *AdapterFallbackText = "255255255255|000000000000";
// The network part of the client identity: per adapter its addresses joined
// by one blank, "|", its MAC address, "|".
QString NetworkAdapterText(const NetworkAdapterList &adapters);
// The plain identity before hex encoding: network part, user and computer
// name joined by "|", without any ",", "." or ":".
QString PlainClientIdentity(const QString &networkPart, const QString &userName,
                            const QString &computerName);

// The start of a text from the shop as a message box can show it: at most
// MAXCHARS characters and MAXLINES lines, control characters as blanks, "…"
// where it was cut.
QString ShopExcerpt(const QString &text, int maxChars = 600, int maxLines = 12);

namespace ShopXml {
// Element content with "&", "<" and ">" escaped, a carriage return as a
// character reference (a parser would turn it into a line feed); characters
// an XML 1.0 document cannot carry are left out.
QString text(const QString &value);
// True when an XML 1.0 document can carry every character of VALUE: tab,
// line feed, carriage return and the characters from U+0020 on, without
// U+FFFE, U+FFFF and unpaired surrogates.
bool carries(const QString &value);
// VALUE without the characters an XML 1.0 document cannot carry.
QString carriable(const QString &value);
// VALUE for a message: each character an XML 1.0 document cannot carry
// written out as its name in brackets ("[GS]", "[ESC]", "[U+FFFF]").
QString visible(const QString &value);
// A CDATA section holding VALUE; a "]]>" inside it is split over two
// sections so the section cannot end early, and a carriage return stands
// between two sections as a character reference. Characters an XML 1.0
// document cannot carry are left out.
QString cdata(const QString &value);
// The document as an XML parser reads and writes it back, or an empty text
// when it is not well-formed. A document made by this client comes back
// unchanged.
QString serialize(const QString &document);
// The document with the values of apipwd, apisec, dopwd, dologin and dotok
// replaced by asterisks, for showing it.
QString maskSecrets(const QString &document);
} // namespace ShopXml

// "V" + major.minor.revision of this program's version ("V1.0.66").
QString ProgramVersionText();
