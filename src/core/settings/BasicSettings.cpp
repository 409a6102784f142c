#include "settings/BasicSettings.h"

#include "db/Database.h"

namespace {

bool flagOn(const QString &text) { return text.trimmed().toInt() != 0; }

} // namespace

namespace BasicSettingsStore {

std::optional<BasicSettings> Load(DbConnection &db, const QString &computer)
{
    DbRows rows = db.query(QStringLiteral("SELECT * FROM db07_Einstellungen WHERE Computername = ? "
                                          "AND SetupStatus = '1' ORDER BY ID DESC"),
                           {computer});
    if (!rows.next())
        return std::nullopt;

    BasicSettings settings;
    bool numeric = false;
    const int port = rows.text(QStringLiteral("COMport")).trimmed().toInt(&numeric);
    settings.portIndex = numeric && port >= 1 && port <= 16 ? port - 1 : -1;
    settings.printer = rows.text(QStringLiteral("PRN_Drucker"));
    settings.login = rows.text(QStringLiteral("KLogin"));
    settings.privateShop = rows.text(QStringLiteral("KTypus")) == QLatin1String("P");
    settings.name = rows.text(QStringLiteral("KName"));
    const int preview = rows.text(QStringLiteral("PRN_Vorschau")).trimmed().toInt(&numeric);
    settings.preview = !(numeric && preview == 1);
    settings.checkUpdates = flagOn(rows.text(QStringLiteral("CheckUpdates")));
    settings.internetFix = flagOn(rows.text(QStringLiteral("InternetFix")));
    return settings;
}

int ChoosePrinter(const QStringList &installed, const QString &stored, const QString &defaultPrinter)
{
    const QString wanted = stored.isEmpty() ? defaultPrinter : stored;
    if (wanted.isEmpty())
        return -1;
    return installed.indexOf(wanted);
}

QString FirstLogin(const QString &login) { return login.length() > 1 ? login : QStringLiteral("-"); }

Saved Save(DbConnection &db, const QString &computer, const BasicSettings &settings, const QDateTime &now,
           const QString &xmlGraphity, const QString &knr)
{
    const QString stamp = DbText::fromDateTime(now);
    const QString port = QString::number(settings.portIndex + 1);
    const QString preview = settings.preview ? QStringLiteral("0") : QStringLiteral("1");
    const QString type = settings.privateShop ? QStringLiteral("P") : QStringLiteral("F");

    DbTransaction transaction(db);
    Saved saved;
    if (db.exists(QStringLiteral("SELECT * FROM db07_Einstellungen WHERE Computername = ? ORDER BY ID DESC"),
                  {computer})) {
        db.exec(QStringLiteral("UPDATE db07_Einstellungen SET  PRN_Drucker = ?, Datum = ?, COMport = ?, "
                               "PRN_Vorschau = ?, SetupStatus = '1', SetupDatum = ?, KLogin = ?, KTypus = ?, "
                               "KName = ?, CheckUpdates = ?, InternetFix = ?   WHERE Computername = ?"),
                {settings.printer, stamp, port, preview, stamp, settings.login, type, settings.name,
                 DbText::flag(settings.checkUpdates), DbText::flag(settings.internetFix), computer});
        saved = Saved::Updated;
    } else {
        db.insert(QStringLiteral("db07_Einstellungen"),
                  {{QStringLiteral("Computername"), computer},
                   {QStringLiteral("PRN_Drucker"), settings.printer},
                   {QStringLiteral("Datum"), stamp},
                   {QStringLiteral("COMport"), port},
                   {QStringLiteral("PRN_Vorschau"), preview},
                   {QStringLiteral("SetupStatus"), QStringLiteral("1")},
                   {QStringLiteral("SetupDatum"), stamp},
                   {QStringLiteral("ScanReadDelAfter"), QStringLiteral("1")},
                   {QStringLiteral("ScanReadCloseAfter"), QStringLiteral("1")},
                   {QStringLiteral("KLogin"), FirstLogin(settings.login)},
                   {QStringLiteral("KTypus"), type},
                   {QStringLiteral("KName"), settings.name},
                   {QStringLiteral("CheckUpdates"), DbText::flag(settings.checkUpdates)},
                   {QStringLiteral("CheckUpdatesNext"), DbText::fromDateTime(now.addDays(7))},
                   {QStringLiteral("InternetFix"), DbText::flag(settings.internetFix)},
                   {QStringLiteral("XML_Graphity"), xmlGraphity},
                   {QStringLiteral("KNR"), knr}});
        saved = Saved::Inserted;
    }
    transaction.commit();
    return saved;
}

} // namespace BasicSettingsStore
