#pragma once

#include <QString>

class AppContext;
class QWidget;

// Shown when a settings window cannot read or write the main database, so
// that the failure ends the operation with a message instead of the program.
void ShowDatabaseError(AppContext &context, QWidget *parent, const QString &cause);
