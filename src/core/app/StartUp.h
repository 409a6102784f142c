#pragma once

#include "core/app/Notice.h"
#include "core/settings/SettingsRecord.h"

#include <QList>
#include <QString>

#include <optional>

class AppContext;

// What the start-up found in the main database before the main window shows.
struct StartUpResult
{
    enum class Outcome { Ready, FirstRun, Stopped };

    using Message = Notice;

    Outcome outcome = Outcome::Stopped;
    // Stopped: the messages the main window shows, in this order, before the
    // program ends.
    QList<Message> messages;
    // Ready: this computer's settings record, whose boxes and port the main
    // window restores. Nothing on the first run.
    std::optional<SettingsRecord> settings;
    // Ready: the weekly update check is due now.
    bool updateDue = false;
};

// The start-up sequence on the main database, before anything shows: proves
// that the database opens, is the program's (a server database of another
// version stays as it is) and can be written now; adds the tables and
// indexes an earlier version lacked (a database that cannot take them now
// still starts, only slower); reads this computer's switch for article
// lookups, its settings record and the system record's foreign-barcode
// marker. A computer without a settings record is a first run, written to the
// event log. Sets the context's switches accordingly; shows nothing.
StartUpResult PrepareStart(AppContext &context);
