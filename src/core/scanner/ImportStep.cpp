#include "core/scanner/ImportStep.h"

#include "core/db/BatchNotices.h"
#include "core/db/Database.h"
#include "core/scanner/Cs1504Protocol.h"
#include "core/app/AppContext.h"
#include "core/app/Cp1252.h"

#include <QCryptographicHash>

#include <algorithm>

namespace {

// Leading and trailing blanks only; other characters of a barcode stay.
QString trimBlanks(const QString &text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && text.at(from) == QLatin1Char(' '))
        ++from;
    while (to > from && text.at(to - 1) == QLatin1Char(' '))
        --to;
    return text.mid(from, to - from);
}

QString comparable(const QString &codeType)
{
    QString name = codeType.toUpper();
    name.remove(QLatin1Char(' '));
    name.remove(QLatin1Char('-'));
    name.remove(QLatin1Char('_'));
    return name;
}

// The next batch number, read and raised inside the caller's transaction.
qint64 takeScanId(DbConnection &db)
{
    DbRows counter = db.query(QStringLiteral("SELECT Wert FROM db09_tmp_Nummernkreise WHERE ID = ?"),
                              {QStringLiteral("1")});
    if (!counter.next())
        throw DbError(QStringLiteral("Der Nummernkreis für Scan-IDs fehlt in der Datenbank"));
    // A counter that holds no whole number would start again at 1 and put
    // this import into a batch that exists already.
    if (counter.isNull(QStringLiteral("Wert")))
        throw DbError(QStringLiteral("Der Nummernkreis für Scan-IDs ist leer (NULL)"));
    const QString last = counter.text(QStringLiteral("Wert"));
    bool whole = false;
    const qint64 lastId = last.trimmed().toLongLong(&whole);
    if (!whole || lastId < 0)
        throw DbError(QStringLiteral("Der Nummernkreis für Scan-IDs enthält keine gültige Nummer: \"%1\"")
                          .arg(last.left(40)));
    // The batch column holds no larger number: the next one would wrap
    // round or be refused.
    if (lastId >= db.largestInteger())
        throw DbError(QStringLiteral("Der Nummernkreis für Scan-IDs ist erschöpft: \"%1\" lässt sich nicht "
                                     "mehr erhöhen")
                          .arg(last.left(40)));
    // A counter behind the batches stored would put this import into one
    // of them.
    DbRows highest = db.query(QStringLiteral("SELECT MAX(ScanID) AS Hoechste FROM db03_ArtikelScan"));
    if (highest.next() && !highest.isNull(QStringLiteral("Hoechste"))) {
        const qint64 highestId = highest.value(QStringLiteral("Hoechste")).toLongLong();
        if (lastId < highestId)
            throw DbError(QStringLiteral("Der Nummernkreis für Scan-IDs (%1) liegt unter der höchsten "
                                         "gespeicherten Scan-ID %2; der neue Import fiele in einen vorhandenen")
                              .arg(lastId)
                              .arg(highestId));
    }
    const qint64 scanId = lastId + 1;
    db.exec(QStringLiteral("UPDATE db09_tmp_Nummernkreise SET Wert = ? WHERE ID = ?"),
            {QString::number(scanId), QStringLiteral("1")});
    return scanId;
}

std::optional<EarlierImport> findFile(DbConnection &db, const QString &hash)
{
    // the newest, when the user imported it more than once
    DbRows rows = db.query(QStringLiteral("SELECT ScanID, Datei, Datum FROM db10_ImportDateien WHERE Hash = ? "
                                          "ORDER BY ID DESC"),
                           {hash});
    if (!rows.next())
        return std::nullopt;
    return EarlierImport{rows.value(QStringLiteral("ScanID")).toLongLong(), rows.text(QStringLiteral("Datei")),
                         rows.text(QStringLiteral("Datum"))};
}

// Geloescht of an upload: the device was not erased since, was erased, or
// an erase was under way whose outcome or record is missing.
const QString NotErased = QStringLiteral("0");
const QString Erased = QStringLiteral("1");
const QString PerhapsErased = QStringLiteral("?");

// The upload stored before (EARLIER), or one it may repeat (MAYREPEAT).
struct UploadMatch
{
    std::optional<EarlierImport> earlier;
    std::optional<EarlierImport> mayRepeat;
};

UploadMatch findUpload(DbConnection &db, const ScannerUpload &upload)
{
    // With time stamps the identity is the same only for the same memory.
    // Without, only the last upload of the device counts, and only while it
    // is known not to have been erased: then nothing else was scanned since.
    DbRows rows = upload.timed
                      ? db.query(QStringLiteral("SELECT Hash, ScanID, Datum, Geloescht FROM db11_ImportUploads "
                                                "WHERE Hash = ? ORDER BY ID"),
                                 {upload.hash})
                      : db.query(QStringLiteral("SELECT Hash, ScanID, Datum, Geloescht FROM db11_ImportUploads "
                                                "WHERE Geraet = ? ORDER BY ID DESC"),
                                 {upload.deviceId});
    if (!rows.next() || rows.text(QStringLiteral("Hash")) != upload.hash)
        return {};
    const EarlierImport earlier{rows.value(QStringLiteral("ScanID")).toLongLong(), QString(),
                                rows.text(QStringLiteral("Datum"))};
    if (upload.timed)
        return {earlier, std::nullopt};
    const QString erased = rows.text(QStringLiteral("Geloescht"));
    if (erased == NotErased)
        return {earlier, std::nullopt};
    // A duplicate the user can see beats a loss nobody sees.
    if (erased != Erased)
        return {std::nullopt, earlier};
    return {};
}


} // namespace

namespace ImportStep {

QString ArticleNumber(const QString &barcode)
{
    return trimBlanks(Cp1252::decode(Cp1252::encode(barcode))).left(ArticleNumberLength);
}

QList<ChangedBarcode> Changes(const QList<ScanRecord> &records)
{
    QList<ChangedBarcode> changed;
    for (qsizetype i = 0; i < records.size(); ++i) {
        const QString barcode = trimBlanks(records.at(i).barcode);
        const QString stored = ArticleNumber(barcode);
        if (stored == barcode)
            continue;
        const QString carried = Cp1252::decode(Cp1252::encode(barcode));
        changed.append({int(i), barcode, stored, carried.size() > ArticleNumberLength, carried != barcode});
    }
    return changed;
}

QString ChangesText(const QList<ChangedBarcode> &changed, const QList<int> &lineNumbers)
{
    const auto excerpt = [](const QString &text) {
        return text.size() > 60 ? text.left(60) + QStringLiteral("…") : text;
    };
    QString text = QStringLiteral("Geänderte Artikelnummern (höchstens %1 Zeichen; Zeichen, die der Export nicht "
                                  "übertragen kann, als \"?\"):")
                       .arg(ArticleNumberLength);
    const qsizetype shown = std::min<qsizetype>(changed.size(), 20);
    for (qsizetype i = 0; i < shown; ++i) {
        const ChangedBarcode &change = changed.at(i);
        QStringList what;
        if (change.cut)
            what << QStringLiteral("gekürzt");
        if (change.replaced)
            what << QStringLiteral("Zeichen ersetzt");
        text += QStringLiteral("\r\n");
        if (change.index < lineNumbers.size())
            text += QStringLiteral("Zeile %1: ").arg(lineNumbers.at(change.index));
        text += QStringLiteral("\"%1\" → \"%2\" (%3)")
                    .arg(excerpt(change.barcode), change.stored, what.join(QStringLiteral(", ")));
    }
    if (changed.size() > shown)
        text += QStringLiteral("\r\n… und %1 weitere").arg(changed.size() - shown);
    return text;
}

QString ReadingText(int count, const QDateTime &at)
{
    return QStringLiteral("Lese %1 %2 um %3")
        .arg(count)
        .arg(count == 1 ? QStringLiteral("Barcode") : QStringLiteral("Barcodes"), at.toString(QStringLiteral("HH:mm:ss")));
}

QString StoredText(int count)
{
    return count == 1 ? QStringLiteral("1 Barcode gespeichert") : QStringLiteral("%1 Barcodes gespeichert").arg(count);
}

bool IsForeignCodeType(const QString &codeType)
{
    if (codeType.trimmed().isEmpty())
        return false;
    const QString name = comparable(codeType);
    return !name.startsWith(QLatin1String("CODE128")) && !name.startsWith(QLatin1String("CODE39"));
}

bool IsGs1Number(const QString &text)
{
    static const QList<int> lengths{8, 12, 13, 14};
    if (!lengths.contains(int(text.size())))
        return false;
    int sum = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(text.size() - 1 - i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        // from the right: the check digit, then weights 3, 1, 3, …
        const int digit = c.unicode() - '0';
        sum += i == 0 ? digit : digit * (i % 2 == 1 ? 3 : 1);
    }
    return sum % 10 == 0;
}

bool IsForeign(const ScanRecord &record)
{
    if (!record.codeType.trimmed().isEmpty())
        return IsForeignCodeType(record.codeType);
    return IsGs1Number(ArticleNumber(record.barcode));
}

QString ForeignWarning(int foreign)
{
    const QString first = foreign == 1
                              ? QStringLiteral("Es wurde 1 Barcode gescannt, der kein Quarnholt-Barcode ist.")
                              : QStringLiteral("Es wurden %1 Barcodes gescannt, die kein Quarnholt-Barcode sind.")
                                    .arg(foreign);
    // one paragraph: the box wraps it at its own width
    return first
           + QStringLiteral("\r\n\r\nScannen Sie bitte nur Barcodes von unseren Etiketten. Andere Barcodes (z.B. die "
                            "typischen EAN-13 Codes \"wie aus dem Supermarkt\") können Sie mit unserer Software nicht "
                            "verarbeiten, da diese nicht unseren Artikelnummern entsprechen.");
}

QString FileHash(const QByteArray &content)
{
    return QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
}

ScannerUpload UploadIdentity(const QByteArray &deviceId, const QList<QByteArray> &packets)
{
    ScannerUpload upload;
    upload.deviceId = QString::fromLatin1(deviceId.toHex());
    upload.count = int(packets.size());
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const auto addNumber = [&hash](quint32 n) {
        const char bytes[4] = {char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
        hash.addData(QByteArrayView(bytes, 4));
    };
    hash.addData(QByteArrayView("CS1504"));
    addNumber(quint32(deviceId.size()));
    hash.addData(deviceId);
    addNumber(quint32(packets.size()));
    for (const QByteArray &packet : packets) {
        addNumber(quint32(packet.size()));
        hash.addData(packet);
        if (packet.size() >= 6 && Cs1504::decodeTimeStamp(packet.right(4)))
            upload.timed = true;
    }
    upload.hash = QString::fromLatin1(hash.result().toHex());
    return upload;
}

Result<EraseRecord> EraseBegins(AppContext &context, const QString &deviceId)
{
    return OnDatabase(context.GetConnectionString(), [&](DbConnection &db) {
        EraseRecord record{deviceId, {}};
        DbTransaction transaction(db);
        // Only the last upload of a device can be taken for a new reading.
        const QString last = deviceId.isEmpty()
                                 ? QStringLiteral("SELECT MAX(ID) FROM db11_ImportUploads GROUP BY Geraet")
                                 : QStringLiteral("SELECT MAX(ID) FROM db11_ImportUploads WHERE Geraet = ?");
        DbRows rows = db.query(QStringLiteral("SELECT ID FROM db11_ImportUploads WHERE Geloescht = ? AND ID IN (%1)")
                                   .arg(last),
                               deviceId.isEmpty() ? QVariantList{NotErased} : QVariantList{NotErased, deviceId});
        while (rows.next())
            record.marked.append(rows.value(QStringLiteral("ID")).toLongLong());
        for (const qint64 id : std::as_const(record.marked))
            db.exec(QStringLiteral("UPDATE db11_ImportUploads SET Geloescht = ? WHERE ID = ?"), {PerhapsErased, id});
        transaction.commit();
        return record;
    });
}

Outcome EraseEnded(AppContext &context, const EraseRecord &record, EraseEnd end)
{
    // Which device an unknown scanner was cannot be told: its marks stay.
    if (end == EraseEnd::Uncertain || (end == EraseEnd::Erased && record.deviceId.isEmpty()))
        return {};
    if (end == EraseEnd::NotDone && record.marked.isEmpty())
        return {};
    return OnDatabase(context.GetConnectionString(), [&](DbConnection &db) {
        DbTransaction transaction(db);
        if (end == EraseEnd::Erased) {
            db.exec(QStringLiteral("UPDATE db11_ImportUploads SET Geloescht = ? WHERE Geraet = ? AND Geloescht <> ?"),
                    {Erased, record.deviceId, Erased});
        } else {
            for (const qint64 id : record.marked)
                db.exec(QStringLiteral("UPDATE db11_ImportUploads SET Geloescht = ? WHERE ID = ? AND Geloescht = ?"),
                        {NotErased, id, PerhapsErased});
        }
        transaction.commit();
    });
}

Result<std::optional<EarlierImport>> FindImportedFile(AppContext &context, const QString &hash)
{
    return OnDatabase(context.GetConnectionString(), [&](DbConnection &db) { return findFile(db, hash); });
}

Result<std::optional<EarlierImport>> FindUpload(AppContext &context, const ScannerUpload &upload)
{
    // a memory perhaps erased since is not known to be stored
    return OnDatabase(context.GetConnectionString(),
                      [&](DbConnection &db) { return findUpload(db, upload).earlier; });
}

Result<ImportOutcome> Store(AppContext &context, const QList<ScanRecord> &records,
                            const std::optional<ImportedFile> &file, const std::optional<ScannerUpload> &upload)
{
    const QString target = context.GetConnectionString();
    // The server's answer to the COMMIT did not come: what it did is looked
    // up on a new connection, by the batch's upload or file record (or its
    // positions), and never told as "nothing stored" while it may be stored.
    QString unanswered;
    Result<ImportOutcome> stored = OnDatabase(target, [&](DbConnection &db) {
        ImportOutcome outcome;
        // Another program on the same database waits for this transaction, so
        // two imports never share a number and one file or upload is never
        // taken twice.
        DbTransaction transaction(db);
        // The counter row stays locked until the commit: on a server shared by
        // several computers, the next import waits here and then sees this one's
        // batch, file and upload.
        db.queryForUpdate(QStringLiteral("SELECT Wert FROM db09_tmp_Nummernkreise WHERE ID = ?"), {QStringLiteral("1")});
        if (file && !file->again)
            outcome.earlier = findFile(db, file->hash);
        if (upload && !outcome.earlier) {
            UploadMatch match = findUpload(db, *upload);
            outcome.earlier = match.earlier;
            outcome.mayRepeat = match.mayRepeat;
        }
        if (outcome.earlier)
            return outcome;
        const qint64 scanId = takeScanId(db);
        for (const ScanRecord &record : records) {
            db.insert(QStringLiteral("db03_ArtikelScan"),
                      {{QStringLiteral("ANR"), ArticleNumber(record.barcode)},
                       {QStringLiteral("ScanID"), scanId},
                       {QStringLiteral("Benutzer"), QStringLiteral("default")},
                       {QStringLiteral("Datum"), DbText::fromDateTime(context.now())},
                       {QStringLiteral("Status"), QStringLiteral("n")}});
            if (IsForeign(record))
                ++outcome.foreign;
        }
        if (file) {
            db.insert(QStringLiteral("db10_ImportDateien"), {{QStringLiteral("Hash"), file->hash},
                                                             {QStringLiteral("ScanID"), scanId},
                                                             {QStringLiteral("Datei"), file->fileName.left(255)},
                                                             {QStringLiteral("Datum"),
                                                              DbText::fromDateTime(context.now())}});
        }
        if (upload) {
            db.insert(QStringLiteral("db11_ImportUploads"), {{QStringLiteral("Hash"), upload->hash},
                                                             {QStringLiteral("Geraet"), upload->deviceId},
                                                             {QStringLiteral("Anzahl"), upload->count},
                                                             {QStringLiteral("ScanID"), scanId},
                                                             {QStringLiteral("Datum"),
                                                              DbText::fromDateTime(context.now())},
                                                             {QStringLiteral("Geloescht"), QStringLiteral("0")}});
        }
        // the other computers on a server learn of the batch as it commits
        BatchNotices::announce(db);
        outcome.scanId = scanId;
        outcome.stored = int(records.size());
        outcome.changed = Changes(records);
        try {
            transaction.commit();
        } catch (const DbError &error) {
            if (!error.outcomeUnknown())
                throw;
            unanswered = error.message();
        }
        return outcome;
    });
    if (!stored || unanswered.isEmpty())
        return stored;
    const qint64 scanId = stored->scanId;
    const Result<bool> found = OnDatabase(target, [&](DbConnection &db) {
        if (upload)
            return db.exists(QStringLiteral("SELECT ID FROM db11_ImportUploads WHERE ScanID = ? AND Hash = ?"),
                             {scanId, upload->hash});
        if (file)
            return db.exists(QStringLiteral("SELECT ID FROM db10_ImportDateien WHERE ScanID = ? AND Hash = ?"),
                             {scanId, file->hash});
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM db03_ArtikelScan WHERE ScanID = ?"), {scanId})
                   .toLongLong()
               == records.size();
    });
    if (!found)
        return Failure(QStringLiteral("Ob die Barcodes gespeichert wurden, ist unbekannt; der Scanner wurde nicht "
                                      "gelöscht. Lesen Sie ihn noch einmal aus, sobald die Datenbank wieder antwortet: "
                                      "schon gespeicherte Barcodes werden dabei nicht noch einmal gespeichert."),
                       unanswered + QStringLiteral(" Nachsehen ging nicht: ") + found.failure().cause);
    if (found.value())
        return stored;
    return Failure(QString(), QStringLiteral("Der Datenbankserver hat das Speichern nicht bestätigt; nachgesehen: "
                                             "es wurde nichts gespeichert."));
}

} // namespace ImportStep
