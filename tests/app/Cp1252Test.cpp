// The Windows-1252 code page every text for other programs goes through:
// the text file, the scanner's memory and the web shop's requests.

#include "core/app/Cp1252.h"

#include <QtTest>

// Table-driven: each _data slot fills the rows that the slot of the same name checks, while
// everyByteComesBack runs once on its own.
class Cp1252Test : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void encode_data();
    void encode();
    void decode_data();
    void decode();
    void everyByteComesBack();
};

void Cp1252Test::encode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("complete");
    QTest::newRow("empty") << QString() << QByteArray() << true;
    QTest::newRow("ASCII and Latin-1 keep their numbers")
        << QStringLiteral("A;\tz\u00A0Äöüß\u00FF") << QByteArray("A;\tz\xA0\xC4\xF6\xFC\xDF\xFF") << true;
    QTest::newRow("euro and the rest of the 80 row")
        << QStringLiteral("€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ")
        << QByteArray("\x80\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C\x8E\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9A"
                      "\x9B\x9C\x9E\x9F")
        << true;
    QTest::newRow("the five unassigned bytes as control characters")
        << QStringLiteral("\u0081\u008D\u008F\u0090\u009D") << QByteArray("\x81\x8D\x8F\x90\x9D") << true;
    // The rows above give bytes 0x80 and 0x9F to € and Ÿ, so U+0080 and U+009F have no byte of
    // their own and become '?' with the flag cleared.
    QTest::newRow("controls the 80 row gives to letters have no byte")
        << QStringLiteral("\u0080\u009F") << QByteArray("??") << false;
    QTest::newRow("unmappable in the basic plane") << QStringLiteral("a→ā€") << QByteArray("a??\x80") << false;
    // A character outside the basic plane takes two UTF-16 units but yields one '?': the six units
    // here encode to four bytes.
    QTest::newRow("outside the basic plane: one ? per character")
        << QStringLiteral("x\U0001F600y\U00010348") << QByteArray("x?y?") << false;
    QTest::newRow("a lone surrogate") << QString(QChar(0xD83D)) + QLatin1Char('z') << QByteArray("?z") << false;
}

void Cp1252Test::encode()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, complete);
    // The flag starts at the opposite of the expected value, so the check passes only if encode
    // writes it, whether true or false.
    bool all = !complete;
    QCOMPARE(Cp1252::encode(text, &all), bytes);
    QCOMPARE(all, complete);
    // Without a flag pointer, encode must give the same bytes.
    QCOMPARE(Cp1252::encode(text), bytes);
}

void Cp1252Test::decode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QByteArray() << QString();
    // The explicit length 3 keeps the NUL inside both values; without it, both would end after
    // "a".
    QTest::newRow("ASCII, NUL kept") << QByteArray("a\0b", 3) << QString::fromUtf16(u"a\0b", 3);
    QTest::newRow("euro, quotes, Ÿ") << QByteArray("\x80\x84\x93\x94\x9F") << QStringLiteral("€„“”Ÿ");
    QTest::newRow("unassigned bytes") << QByteArray("\x81\x8D\x8F\x90\x9D") << QStringLiteral("\u0081\u008D\u008F\u0090\u009D");
    QTest::newRow("Latin-1 half") << QByteArray("\xA0\xA4\xC4\xDF\xFF") << QStringLiteral("\u00A0¤Äßÿ");
}

void Cp1252Test::decode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(Cp1252::decode(bytes), text);
}

void Cp1252Test::everyByteComesBack()
{
    // All 256 byte values, including the five unassigned ones, must decode to one character each
    // and encode back unchanged; complete starts false, so encode must set it.
    QByteArray all(256, '\0');
    for (int i = 0; i < 256; ++i)
        all[i] = char(i);
    const QString text = Cp1252::decode(all);
    QCOMPARE(text.size(), 256);
    bool complete = false;
    QCOMPARE(Cp1252::encode(text, &complete), all);
    QVERIFY(complete);
}

// APPLESS: the conversion functions need no QApplication.
QTEST_APPLESS_MAIN(Cp1252Test)

#include "Cp1252Test.moc"
