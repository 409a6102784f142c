#pragma once

#include "core/app/Failure.h"
#include "core/export/ExportTarget.h"
#include "core/export/OrderJournal.h"

#include <functional>

class AppContext;
class ExportWindows;
class QWidget;

// What the main window hands to a run: the ticked boxes and the filter.
struct ExportRequest
{
    bool TXT = false;
    bool XLS = false;
    bool PRN = false;
    bool MDB = false;
    bool XML = false;
    QVariant batch;      // the batch number chosen in cboScanID; null for "alle"
    QString articleText; // txtANR
    // An order of the journal to place again with its lines (the filter is
    // then not read); 0 for none. Its review window is always shown.
    qint64 repeatOrder = 0;
};

// The WHERE part of the selection with its bound values.
struct SelectionFilter
{
    QString sql;
    QVariantList values;
};

// The batch chosen (null: every batch), or the article typed, which
// replaces the batch filter and searches across all batches. Quotes are
// removed from the article number; it is not trimmed.
SelectionFilter BuildSelectionFilter(const QVariant &batch, const QString &articleText);

// "Export durchführen": reads this computer's settings record, reads the
// selection once into the lines of an order, lets the user review them
// ("Bestellung prüfen", unless switched off for this computer), records the
// order in the journal, and calls the ticked targets in their fixed order
// with those lines: text file, workbook, printed order, Access file, closing
// message, web shop. Each target's outcome goes into the journal; a shop
// order is recorded as "wird gesendet" before its request leaves. Before an
// order goes to the shop, batches ordered there before (from any computer)
// are named and the user is asked whether to order again ("Nein" unless
// confirmed). A journal that cannot be written ends the run before any
// target.
// The run shows every message itself, through the windows: what a target has
// to tell comes back with its step and is shown as soon as the step ends.
// An empty selection ends the run at the first target that meets it. A target
// that fails has logged why and says so; the run goes on with the others, and
// the closing message lists the files written and names the failed targets
// ("Export abgeschlossen!" alone only when nothing failed). A database error
// ends the run: run() hands back the failure, whose text names the files
// already written and, with the web shop ticked, whether the order was sent,
// for the windows to report.
class ExportRun
{
public:
    explicit ExportRun(AppContext &app, QWidget *owner = nullptr);

    Outcome run(const ExportRequest &request);
    // Every message the run has shown and every question it has asked, in
    // order: its own and its targets'.
    const Notices &notices() const { return m_notices; }

    // Makes the target for a key; CreateExportTarget unless replaced.
    std::function<std::unique_ptr<ExportTarget>(const QString &key)> createTarget = CreateExportTarget;
    // Where a target's line for the protocol box and status bar goes (a sent
    // order); nowhere unless set.
    std::function<void(const QString &)> notice;
    // The printers, print preview and wait window the targets use; none
    // unless set.
    ExportWindows *windows = nullptr;

    // The closing message: "Export abgeschlossen!" (or "Export mit Fehlern
    // abgeschlossen!"), the files written ("Textdatei: " + path each),
    // "Nicht erstellt:" with the failed targets, and why the shop was left
    // out; its folder is the first file's, for "Ordner öffnen".
    static Notice closingNotice(const QStringList &summary, const QStringList &failed, const QString &shopLeftOut);

private:
    // Shows NOTICE (each of NOTICES) through the windows, and keeps it.
    void tell(const Notice &notice);
    void tell(const Notices &notices);
    // Asks about EARLIER; true to order again.
    bool askAgain(const QList<OrderJournal::EarlierOrder> &earlier);

    AppContext &m_app;
    QWidget *m_owner;
    Notices m_notices;
};

// Stores one of the main window's five export boxes ("TXT", "XLS", "MDB",
// "PRN", "XML") in every settings row of this computer. Any other column
// name is refused (false). Hands back the database's failure instead.
Result<bool> SaveExportToggle(AppContext &app, const QString &column, bool value);
