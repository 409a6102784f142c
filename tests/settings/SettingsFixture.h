#pragma once

#include "TestClasses.h"
#include "TestInstall.h"

#include "core/db/Database.h"
#include "ui/shell/MainWindow.h"

#include <QApplication>
#include <QMap>
#include <QPointer>

class SetSetupWindow;

// A temporary installation with a fixed clock, two installed printers and
// the main window (not started), as the settings windows find them.
struct SettingsFixture
{
    // SCANNER: the driver the windows use; the real one on this installation by default.
    explicit SettingsFixture(ScannerDriver *scanner = nullptr)
        : install(true, scanner), main(install.context())
    {
        install.context().clock = [this] { return now; };
        install.context().printers = [this] { return printers; };
    }
    ~SettingsFixture()
    {
        // windows that outlive a test would keep the installation's context
        install.context().switches.FirstRun = false;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != &main && w->isVisible())
                w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Every column of every settings row of COMPUTER, oldest first.
    QList<QMap<QString, QString>> settingsRows(const QString &computer) const
    {
        QList<QMap<QString, QString>> rows;
        auto db = install.db();
        DbRows r = db->query(QStringLiteral("SELECT * FROM db07_Einstellungen WHERE Computername = ? ORDER BY ID"),
                             {computer});
        while (r.next()) {
            QMap<QString, QString> row;
            for (int i = 0; i < r.columnCount(); ++i)
                row.insert(r.columnName(i), r.text(r.columnName(i)));
            rows.append(row);
        }
        return rows;
    }

    // (Vorgang, Bemerkung, Erfolg) of every event log entry, oldest first.
    QStringList eventLog() const
    {
        QStringList entries;
        auto db = install.db();
        DbRows r = db->query(QStringLiteral("SELECT * FROM db15_LogfileNubrel ORDER BY ID"));
        while (r.next())
            entries << r.text(QStringLiteral("Vorgang")) + QLatin1Char('|') + r.text(QStringLiteral("VorgangID"))
                           + QLatin1Char('|') + r.text(QStringLiteral("Bemerkung")) + QLatin1Char('|')
                           + r.text(QStringLiteral("Benutzer")) + QLatin1Char('|') + r.text(QStringLiteral("Erfolg"));
        return entries;
    }

    static QWidget *visibleWindow(const QString &name) { return VisibleWindow(name); }

    TestInstall install;
    QDateTime now{QDate(2026, 3, 5), QTime(10, 7, 3)};
    InstalledPrinters printers{{QStringLiteral("Laser Büro"), QStringLiteral("PDF Drucker"),
                                QStringLiteral("Etiketten")},
                               QStringLiteral("PDF Drucker")};
    MainWindow main;
};
