#pragma once

#include "core/app/Failure.h"

class AppContext;
class QWidget;
struct ShopFailure;

// The one place where a failure that the core hands over reaches the user: a
// critical message box over PARENT with the failure's title and text (the
// message, an empty line, the cause), then its event log entry, written if
// the database takes it.
void ReportFailure(AppContext &context, QWidget *parent, const Failure &failure);

// A failed web shop exchange as its window tells it: the critical message
// the failure carries, over PARENT; nothing when it carries none (the client
// has logged it already). A failed database is told as the database's
// failure of WHAT the window was doing.
void ReportShopFailure(AppContext &context, QWidget *parent, const ShopFailure &failure, const QString &what);
