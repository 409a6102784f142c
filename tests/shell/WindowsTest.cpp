// Every window of the program as the user and a screen reader meet it: Qt's
// own texts in German, windows centred at the size their layout gives them,
// and a name for every control.

#include "TestClasses.h"
#include "TestInstall.h"
#include "TestMain.h"
#include "TestPaths.h"
#include "WindowControls.h"

#include "core/db/Schema.h"
#include "ui/export/DialogXmlWindow.h"
#include "ui/export/ExportWindowsUi.h"
#include "core/export/PrintedOrderTarget.h"
#include "ui/export/SetExportWindow.h"
#include "ui/info/InfoWindows.h"
#include "ui/scanner/FileImportWindow.h"
#include "ui/scanner/ScanInputWindow.h"
#include "ui/scanner/SetScanWindow.h"
#include "ui/settings/SetLogfilesWindow.h"
#include "ui/settings/SetSetupWindow.h"
#include "ui/shell/CommonServices.h"
#include "core/app/Dialogs.h"
#include "ui/shell/WidgetDialogs.h"
#include "ui/shell/HelpWindow.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/Windows.h"
#include "ui/shop/SuggestionWindow.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTreeView>
#include <QRegularExpression>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>

namespace {

// Runs CHECK on the modal box that OPEN shows, then closes the box.
void onModal(const std::function<void()> &open, const std::function<void(QWidget *)> &check)
{
    // This records whether a modal box was up when the timer fired; it is checked only after
    // open() returns.
    bool seen = false;
    // With a zero timeout the check runs once an event loop processes it, normally the modal box's
    // own loop inside open(). That is why capturing seen and check by reference works there.
    QTimer::singleShot(0, [&] {
        QWidget *box = QApplication::activeModalWidget();
        seen = box != nullptr;
        if (box) {
            check(box);
            box->close();
            // close() hides any modal widget, and reject() also ends a QDialog's exec with
            // Rejected, so open() can return.
            if (auto *dialog = qobject_cast<QDialog *>(box))
                dialog->reject();
        }
    });
    open();
    // This fails when no modal widget was active at the moment the timer fired.
    QVERIFY(seen);
}

// Returns the captions of the visible, non-empty buttons with the '&' access-key markers removed,
// so "&Ja" compares as "Ja"; buttons without a caption, such as icon-only ones, are left out.
QStringList buttonTexts(const QWidget *box)
{
    QStringList texts;
    for (const QAbstractButton *button : box->findChildren<QAbstractButton *>())
        if (button->isVisible() && !button->text().isEmpty())
            texts << button->text().remove(QLatin1Char('&'));
    return texts;
}

// True when the window's middle is the screen's, up to the frame the
// window system draws around it (unknown before the window is first shown).
bool centred(const QWidget *window)
{
    // Uses the full screen geometry, not the available area, as the reference centre.
    const QRect screen = window->screen()->geometry();
    const QPoint offset = window->frameGeometry().center() - screen.center();
    // The frame size minus the client size is the decoration. For example, a 1000x800 frame around
    // a 990x770 client allows 6 px of offset horizontally and 16 px vertically; the +1 absorbs
    // rounding in center().
    const QSize frame = window->frameGeometry().size() - window->size();
    return qAbs(offset.x()) <= frame.width() / 2 + 1 && qAbs(offset.y()) <= frame.height() / 2 + 1;
}

// ------------------------------------------------------- accessibility walk

bool interactive(QAccessible::Role role)
{
    // Only these roles are ones a user acts on; labels, panes and groupings are never required to
    // carry a name.
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::List:
    case QAccessible::Table:
    case QAccessible::Tree:
    case QAccessible::PageTab:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::MenuItem:
        return true;
    default:
        return false;
    }
}

// Builds failure text from the class name, object name and numeric role, with "-" when the
// interface has no QObject behind it.
QString describe(QAccessibleInterface *face)
{
    QObject *object = face->object();
    return QStringLiteral("%1 %2 (role %3)")
        .arg(object ? QString::fromLatin1(object->metaObject()->className()) : QStringLiteral("-"),
             object ? object->objectName() : QString())
        .arg(int(face->role()));
}

// The texts of the labels FACE is labelled by.
QStringList labelledBy(QAccessibleInterface *face)
{
    QStringList labels;
    // Each relation pair's first member is the label's interface; its name is cleaned like
    // labelText so the two can be compared.
    for (const auto &relation : face->relations(QAccessible::Label))
        labels << relation.first->text(QAccessible::Name).remove(QLatin1Char('&')).trimmed();
    return labels;
}

// Every control a screen reader can reach in FACE that it cannot name. A
// drop-down list on Linux is named by its entry and says its label through
// the "labelled by" relation.
void unnamedControls(QAccessibleInterface *face, QStringList &found)
{
    // Walks the accessible tree depth-first. Null or invisible children are skipped together with
    // everything below them.
    for (int i = 0; i < face->childCount(); ++i) {
        QAccessibleInterface *child = face->child(i);
        if (!child || child->state().invisible)
            continue;
        // A control counts as unnamed only when its own name and the joined texts of all its
        // labels are both empty.
        if (interactive(child->role()) && child->text(QAccessible::Name).trimmed().isEmpty()
            && labelledBy(child).join(QString()).isEmpty())
            found << describe(child);
        // the cells of a list are its content, named by the list
        if (child->role() != QAccessible::Table && child->role() != QAccessible::Tree
            && child->role() != QAccessible::List)
            unnamedControls(child, found);
    }
}

// Works on a local copy of the text, so the label itself is not changed.
QString labelText(const QLabel *label)
{
    QString text = label->text();
    return text.remove(QLatin1Char('&')).trimmed();
}

// Everything a screen reader gets wrong in WINDOW as it stands: controls
// without a name, inputs not named by their label, labels whose value is
// not read.
QStringList accessibilityFaults(QWidget *window)
{
    QStringList faults;
    unnamedControls(QAccessible::queryAccessibleInterface(window), faults);
    for (QLabel *label : window->findChildren<QLabel *>()) {
        // Hidden labels and labels with no text are not judged.
        if (!label->isVisibleTo(window) || label->text().isEmpty())
            continue;
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(label);
        const QString spoken = face->text(QAccessible::Name);
        // The spoken name must contain the shown text, or the shown text must contain the spoken
        // name; either way the label's value is read.
        if (!spoken.contains(labelText(label)) && !labelText(label).contains(spoken.trimmed()))
            faults << QStringLiteral("label %1 \"%2\" reads \"%3\"").arg(label->objectName(), label->text(), spoken);
        // Only labels with a visible buddy go on to the input check.
        if (!label->buddy() || !label->buddy()->isVisibleTo(window))
            continue;
        // the input the label stands for: its buddy or the input in the row it names
        QList<QWidget *> candidates{label->buddy()};
        // The candidates are the buddy first and then its descendants, so a row widget used as
        // buddy is judged by its first interactive input.
        candidates += label->buddy()->findChildren<QWidget *>();
        for (QWidget *input : candidates) {
            QAccessibleInterface *inputFace = QAccessible::queryAccessibleInterface(input);
            if (!inputFace || !interactive(inputFace->role()))
                continue;
            // The input passes when its name equals the label text exactly. A combo box may
            // instead carry the label through its "labelled by" relation.
            if (inputFace->text(QAccessible::Name).trimmed() != labelText(label)
                && !(inputFace->role() == QAccessible::ComboBox && labelledBy(inputFace).contains(labelText(label))))
                faults << QStringLiteral("%1 reads \"%2\", its label \"%3\"")
                              .arg(describe(inputFace), inputFace->text(QAccessible::Name), labelText(label));
            // Only the first interactive candidate is judged, whether or not it passed.
            break;
        }
    }
    return faults;
}

// The faults of WINDOW on every page of each of its tab controls.
QStringList accessibilityFaultsOnEveryPage(QWidget *window)
{
    // The walk skips invisible children, so a tab control's hidden pages are only seen once each
    // page has been made current.
    QStringList faults = accessibilityFaults(window);
    for (QTabWidget *tabs : window->findChildren<QTabWidget *>()) {
        const int current = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            // A control outside the tab control shows up on every page, so only faults not already
            // listed are added.
            for (const QString &fault : accessibilityFaults(window))
                if (!faults.contains(fault))
                    faults << fault;
        }
        // The original page is restored, so the checks that follow see the window as it was.
        tabs->setCurrentIndex(current);
    }
    return faults;
}

} // namespace

// Each slot builds its own TestInstall, and the per-window faults are collected before any verdict
// so that one failure message lists them all.
class WindowsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls cleanup after every test function, so windows left open by a failed check do
    // not carry over into the next one.
    void cleanup() { CloseWindowsButMain(); }

    void qtTextsAreGerman()
    {
        // the test runs with LANG=C / LC_ALL=C.UTF-8; what is shown is German anyway
        QCOMPARE(QLocale().toString(1234.5, 'f', 1), QStringLiteral("1.234,5"));
        QCOMPARE(QLocale().monthName(12), QStringLiteral("Dezember"));
        // stored values keep their own form
        QCOMPARE(DbText::fromDateTime(QDateTime(QDate(2026, 12, 7), QTime(8, 5, 9))),
                 QStringLiteral("07.12.2026 08:05:09"));

        // A fixed clock gives the date window a known month and time of day.
        TestInstall install;
        install.context().clock = [] { return QDateTime(QDate(2026, 12, 7), QTime(8, 5, 9)); };
        SetScanWindow tools(install.context());
        SetScanDateWindow date(install.context(), tools);
        date.show();
        // These are QCalendarWidget's own internal child names, for its month button and its day
        // table.
        auto *month = ui(date).MonthView1->findChild<QToolButton *>(QStringLiteral("qt_calendar_monthbutton"));
        QVERIFY(month);
        QCOMPARE(month->text(), QStringLiteral("Dezember"));
        auto *days = ui(date).MonthView1->findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
        QVERIFY(days);
        QStringList dayNames;
        // Row 0 of the calendar's table model holds the weekday headers. Both "Mo" and "Mo." are
        // accepted because the short form depends on the locale data.
        for (int column = 0; column < days->model()->columnCount(); ++column)
            dayNames << days->model()->index(0, column).data().toString();
        QVERIFY2(dayNames.contains(QStringLiteral("Mo")) || dayNames.contains(QStringLiteral("Mo.")),
                 qPrintable(dayNames.join(QLatin1Char(','))));
        // The time picker shows the clock's time of day in the form hh:mm:ss.
        QCOMPARE(ui(date).DTPicker1->text(), QStringLiteral("08:05:09"));
        keepScreenshot(&date, QStringLiteral("scanner-date-window"));
        date.close();

        // message and question boxes, the folder and file pickers
        WidgetDialogs dialogs;
        // The program's own question box must offer exactly Ja and Nein, compared as an ordered
        // list.
        onModal([&] { dialogs.question(Dialogs::Icon::Question, QStringLiteral("Frage"), QStringLiteral("Weiter?"), nullptr); },
                [](QWidget *box) { QCOMPARE(buttonTexts(box), (QStringList{"Ja", "Nein"})); });
        onModal([] { QMessageBox::question(nullptr, QStringLiteral("Frage"), QStringLiteral("Weiter?"),
                                           QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel); },
                [](QWidget *box) {
                    // The box's button order follows the platform's layout, so the captions are
                    // sorted before they are compared.
                    QStringList texts = buttonTexts(box);
                    texts.sort();
                    QCOMPARE(texts, (QStringList{"Abbrechen", "Ja", "Nein"}));
                });
        // File and folder pickers must offer "Abbrechen" and none of the English captions listed.
        const auto noEnglish = [](QWidget *box) {
            const QStringList texts = buttonTexts(box);
            QVERIFY2(texts.contains(QStringLiteral("Abbrechen")), qPrintable(texts.join(QLatin1Char('|'))));
            for (const char *english : {"Cancel", "Open", "Choose", "Save"})
                QVERIFY2(!texts.contains(QLatin1String(english)), qPrintable(texts.join(QLatin1Char('|'))));
        };
        onModal([&] { dialogs.pickFolder(QStringLiteral("Verzeichnis"), install.folder(), nullptr); }, noEnglish);
        // the picker's dates German too ("14.12.26 00:07", never "14 Dec")
        onModal([&] { dialogs.pickFile(QStringLiteral("Anwendung"), install.folder(), QString(), nullptr); },
                [&](QWidget *box) {
                    noEnglish(box);
                    auto *files = box->findChild<QTreeView *>(QStringLiteral("treeView"));
                    QVERIFY(files);
                    // The file system model fills its rows asynchronously, so QTRY_VERIFY waits
                    // until the folder's entries appear.
                    QTRY_VERIFY(files->model()->rowCount(files->rootIndex()) > 0);
                    // Column 3 of the picker's model is the modification date; it must have the
                    // form dd.mm.yy hh:mm.
                    const QString date = files->model()->index(0, 3, files->rootIndex()).data().toString();
                    QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d\\d \\d\\d:\\d\\d$"))
                                 .match(date)
                                 .hasMatch(),
                             qPrintable(date));
                });

        // the print dialog the preview's print button opens
        QPrinter dialogPrinter(QPrinter::HighResolution);
        // exec() blocks until the onModal timer closes and rejects the dialog.
        onModal([&] { QPrintDialog(&dialogPrinter).exec(); },
                [](QWidget *box) {
                    const QStringList texts = buttonTexts(box);
                    QVERIFY2(texts.contains(QStringLiteral("Drucken")) && texts.contains(QStringLiteral("Abbrechen")),
                             qPrintable(texts.join(QLatin1Char('|'))));
                    QVERIFY2(!texts.contains(QStringLiteral("Print")), qPrintable(texts.join(QLatin1Char('|'))));
                });

        // the print preview of the printed order
        auto pdf = std::make_unique<QPrinter>(QPrinter::HighResolution);
        // Output goes to a PDF in the installation folder, so no real printer is involved.
        pdf->setOutputFormat(QPrinter::PdfFormat);
        pdf->setOutputFileName(install.path(QStringLiteral("preview.pdf")));
        // The device takes over the QPrinter through the move.
        PrinterPageDevice printer(std::move(pdf));
        const QList<SelectionRow> rows{{"4006381333931", "anna", "7", "2", "07.12.2026"},
                                       {"4711-0815", "anna", "7", "1", "07.12.2026"}};
        onModal(
            [&] {
                // The preview is given a paint callback that prints the rows' document lines and
                // reports whether that succeeded.
                ExportWindowsUi::previewDialog(printer, nullptr, [&rows](PageDevice &target) {
                    return PrintedOrderTarget::printLines(target, PrintedOrderTarget::documentLines(rows)).ok();
                });
            },
            [](QWidget *box) {
                QVERIFY(qobject_cast<QPrintPreviewDialog *>(box));
                box->resize(900, 700);
                // The preview's toolbar entries are QActions rather than buttons, so their texts
                // are collected instead.
                QStringList actions;
                for (const QAction *action : box->findChildren<QAction *>())
                    if (!action->text().isEmpty())
                        actions << action->text().remove(QLatin1Char('&'));
                QVERIFY2(actions.contains(QStringLiteral("Drucken")), qPrintable(actions.join(QLatin1Char('|'))));
                QVERIFY2(actions.contains(QStringLiteral("Seite einrichten")),
                         qPrintable(actions.join(QLatin1Char('|'))));
                for (const char *english : {"Print", "Page setup", "Next page", "Fit width"})
                    QVERIFY2(!actions.contains(QLatin1String(english)), qPrintable(actions.join(QLatin1Char('|'))));
                keepScreenshot(box, QStringLiteral("print-preview"));
            });
    }

    void qtTextsComeWithTheInstallation()
    {
        // This is Qt's own German translation file in the library's translations folder; the test
        // needs it to exist.
        const QString system =
            QDir(QLibraryInfo::path(QLibraryInfo::TranslationsPath)).filePath(QStringLiteral("qtbase_de.qm"));
        QVERIFY2(QFile::exists(system), qPrintable(system));

        // the installation folder is asked first, Qt's own folder after it
        TestInstall install;
        // InstallGermanTexts returns the file it loaded. While the installation has no
        // translations folder, the fallback is Qt's own file.
        QCOMPARE(InstallGermanTexts(install.folder()), system);
        QDir(install.folder()).mkpath(QStringLiteral("translations"));
        const QString shipped = install.path(QStringLiteral("translations/qtbase_de.qm"));
        QVERIFY(QFile::copy(system, shipped));
        // Once a copy sits in the installation's translations folder, that copy wins over Qt's
        // file.
        QCOMPARE(InstallGermanTexts(install.folder()), shipped);
        // The translation lookup proves that the loaded translator is actually installed in the
        // application.
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));

        // the installation rule ships the file
        const QString cmake = QStandardPaths::findExecutable(QStringLiteral("cmake"));
        QVERIFY(!cmake.isEmpty());
        QTemporaryDir prefix;
        QProcess run;
        // Runs the build's install step into a temporary prefix, which is removed when the
        // QTemporaryDir goes out of scope.
        run.start(cmake, {QStringLiteral("--install"), BuildPath(), QStringLiteral("--prefix"),
                          prefix.path()});
        QVERIFY(run.waitForFinished(120000));
        // The install step's error output becomes the failure message.
        QVERIFY2(run.exitCode() == 0, run.readAllStandardError().constData());
        const QString installed = QDir(prefix.path()).filePath(QStringLiteral("translations/qtbase_de.qm"));
        QFile a(system), b(installed);
        QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        // The installed file must be byte-for-byte the same as Qt's own file.
        QVERIFY(a.readAll() == b.readAll());
        QCOMPARE(InstallGermanTexts(prefix.path()), installed);
        // the program and its helpers sit beside it; the template generators stay in the build
        const QDir folder(prefix.path());
        for (const char *program : {"tarvolo", "tarvolo-start", "tarvolo-initdb", "cs1504-emu", "tarvolo-shopsim"})
            QVERIFY2(folder.exists(QLatin1String(program)), program);
        // marked as a portable folder: the program keeps its data there
        QVERIFY(folder.exists(QString::fromLatin1(PortableMarker)));
        // For a marked portable folder, ProgramHome is the folder itself.
        QCOMPARE(ProgramHome(folder.path()), folder.path());
        // The generators must not be installed, although the templates they produce must be
        // present in DATA.
        for (const char *generator : {"tarvolo-mkmdb", "tarvolo-mkxltx"})
            QVERIFY2(!folder.exists(QLatin1String(generator)), generator);
        QVERIFY(folder.exists(QStringLiteral("DATA/Vorlage.mdb")) && folder.exists(QStringLiteral("DATA/Vorlage.xltx")));

        // The test binary's own folder must also resolve to some German file, whether a shipped
        // copy or Qt's fallback.
        QVERIFY(!InstallGermanTexts(QCoreApplication::applicationDirPath()).isEmpty());
    }

    void windowsAreCentredAtTheirLaidOutSize()
    {
        TestInstall install;
        // A settings row with update checks off makes startUp return Ready instead of opening the
        // first-run window.
        install.addSettingsRow({{"CheckUpdates", "0"}});
        // a long shop host names the web shop tab
        install.db()->exec(QStringLiteral("UPDATE db20_System SET ShopWebHost = ? WHERE ID = '1'"),
                           {QStringLiteral("www.bestellungen-und-nachbestellungen.werkzeug-und-schrauben-quarnholt.example")});
        MainWindow window(install.context());
        QCOMPARE(window.startUp(), MainWindow::StartResult::Ready);
        QVERIFY(window.isVisible());
        QVERIFY2(centred(&window), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(window.x()).arg(window.y())
                                                  .arg(window.width()).arg(window.height())));
        // The main window is never narrower than what its layout asks for.
        QVERIFY(window.width() >= window.minimumSizeHint().width());
        keepScreenshot(&window, QStringLiteral("main-window"));

        auto *exportWindow = qobject_cast<SetExportWindow *>(OpenSetExport(install.context()));
        QVERIFY(exportWindow && exportWindow->isVisible());
        QVERIFY2(centred(exportWindow), qPrintable(QStringLiteral("%1,%2").arg(exportWindow->x()).arg(exportWindow->y())));
        auto *tabs = FindControl<QTabWidget>(*exportWindow, "FunctionsTab");
        QTabBar *bar = tabs->tabBar();
        // Tab index 3 is expected to carry the long shop host set above.
        QVERIFY(bar->tabText(3).contains(QLatin1String("werkzeug-und-schrauben-quarnholt.example")));
        for (int i = 0; i < bar->count(); ++i) {
            // every caption whole and inside the bar
            const QRect tab = bar->tabRect(i);
            // Each tab must lie inside the bar and be at least as wide as its caption's pixel
            // advance, so no caption is cut off.
            QVERIFY2(tab.left() >= 0 && tab.right() < bar->width(), qPrintable(bar->tabText(i)));
            QVERIFY2(tab.width() >= bar->fontMetrics().horizontalAdvance(bar->tabText(i)), qPrintable(bar->tabText(i)));
        }
        QVERIFY(bar->width() <= tabs->width());
        keepScreenshot(exportWindow, QStringLiteral("export-settings-window"));
        exportWindow->close();
    }

    void everyControlHasAName()
    {
        TestInstall install;
        // Two fake printers fill the printer choice boxes, so those controls have entries to name.
        install.context().printers = [] { return InstalledPrinters{{"Laser Büro", "PDF Drucker"}, "PDF Drucker"}; };
        MainWindow main(install.context());
        // a first start: the assistant comes first
        QCOMPARE(main.startUp(), MainWindow::StartResult::FirstRun);
        auto *setup = qobject_cast<SetSetupWindow *>(VisibleWindow(QStringLiteral("frmSetSetup")));
        QVERIFY(setup);
        keepScreenshot(setup, QStringLiteral("first-run-window"));

        // Faults are keyed by window object name; insert replaces an entry, while += adds to it.
        QMap<QString, QStringList> faults;
        faults.insert(setup->objectName(), accessibilityFaultsOnEveryPage(setup));
        // the labels follow the shop type, and so do the names of their boxes
        ui(*setup).cboKTypus->setCurrentIndex(1);
        faults[setup->objectName()] += accessibilityFaults(setup);
        auto *logfiles = qobject_cast<SetLogfilesWindow *>(OpenSetLogfiles(install.context(), setup));
        QVERIFY(logfiles);
        // the reference number is read, not only what it is
        auto *number = FindControl<QLabel>(*logfiles, "Label3");
        // The reference label's accessible name must contain both the shown number and the word
        // "Referenznummer".
        QAccessibleInterface *reference = QAccessible::queryAccessibleInterface(number);
        QVERIFY(!number->text().isEmpty());
        QVERIFY2(reference->text(QAccessible::Name).contains(number->text()),
                 qPrintable(reference->text(QAccessible::Name)));
        QVERIFY(reference->text(QAccessible::Name).contains(QLatin1String("Referenznummer")));
        faults.insert(logfiles->objectName(), accessibilityFaultsOnEveryPage(logfiles));
        // FirstRun is cleared before the first-run windows are closed, in the same order as the
        // scope guards in the other window tests.
        install.context().switches.FirstRun = false;
        CloseWindowsButMain();

        install.addSettingsRow({{"CheckUpdates", "0"}});
        // The same main window starts again; now that a settings row exists, the start returns
        // Ready.
        QCOMPARE(main.startUp(), MainWindow::StartResult::Ready);
        faults.insert(main.objectName(), accessibilityFaultsOnEveryPage(&main));
        for (QWidget *(*open)(AppContext &) : {&OpenSetExport, &OpenSetScan, &OpenSetSetup, &OpenHelpImp,
                                               &OpenHelpVers, &OpenHelpVerb}) {
            // OpenSetSetup yields frmSetSetup again, so its faults are added to the first-run
            // entry instead of making a new key.
            QWidget *window = open(install.context());
            QVERIFY(window && window->isVisible());
            faults[window->objectName()] += accessibilityFaultsOnEveryPage(window);
            if (auto *tools = qobject_cast<SetScanWindow *>(window)) {
                // The date window is a local here and is destroyed at the end of the if block.
                SetScanDateWindow date(install.context(), *tools);
                date.show();
                faults.insert(date.objectName(), accessibilityFaultsOnEveryPage(&date));
            }
            window->close();
        }
        // the barcode file preview, with a line it cannot read and one it changes
        FileImportWindow preview(*main.scannerFrame(), main, install.context(),
                                 QStringLiteral("/media/usb/SCAN0001.TXT"),
                                 QByteArray("Barcode;Menge;Datum;Typ\r\n4711-0815;2;05.03.2026;Code 39\r\n"
                                            "X-1;05.03.2026\r\n\xC5\x81-2;1;06.03.2026;EAN-13\r\n"));
        preview.show();
        // The preview must open centred on the screen.
        QVERIFY(centred(&preview));
        keepScreenshot(&preview, QStringLiteral("barcode-file-preview"));
        faults.insert(preview.objectName(), accessibilityFaultsOnEveryPage(&preview));
        ScanInputWindow *scanning = ScanInputWindow::Open(*main.scannerFrame(), main, install.context());
        QVERIFY(centred(scanning));
        faults.insert(scanning->objectName(), accessibilityFaultsOnEveryPage(scanning));
        scanning->close();

        // An empty topic opens the help window without a chosen page.
        HelpWindow *help = HelpWindow::showTopic(install.context(), QString());
        faults.insert(help->objectName(), accessibilityFaultsOnEveryPage(help));
        DialogXmlWindow wait(install.context(), QStringLiteral("https://www.quarnholt.example/_global/nubrel/import.asp"));
        wait.show();
        // The key is written out as "frmDialogXML" instead of being read from the window.
        faults.insert(QStringLiteral("frmDialogXML"), accessibilityFaultsOnEveryPage(&wait));

        // The 13 keys are the first-run setup window, logfiles, main, export, scanner tools, the
        // three info windows, scanner date, preview, scanning, help and frmDialogXML. frmSetSetup
        // is counted only once because it is shared.
        QCOMPARE(faults.size(), 13);
        // A window passes only when its fault list is empty; any faults are reported joined under
        // the window's name.
        for (auto it = faults.cbegin(); it != faults.cend(); ++it)
            QVERIFY2(it.value().isEmpty(), qPrintable(it.key() + QStringLiteral(": ") + it.value().join(QStringLiteral("; "))));
    }
};

TARVOLO_TEST_MAIN(WindowsTest, StaysWithoutWindows)

#include "WindowsTest.moc"
