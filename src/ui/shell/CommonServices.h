#pragma once

#include <QString>

class AppContext;
class QLineEdit;
class QWidget;

// The computer's name (whole, not cut to 15 characters), or "fehler" when
// it cannot be read; the key of this computer's settings rows. The
// environment variable TARVOLO_COMPUTER, when set, names it instead.
QString LocalComputerName();
// The name of the logged-on user.
QString LocalUserName();

// Closes every top-level window; when none is left the program ends.
void CloseAllForms();
// Places a window in the middle of the screen, at the size its layout gives
// it; negative offsets for a window larger than the screen. A window not yet
// shown is centred again when it first appears, on the size it has then.
void CenterForm(QWidget *window);
void SelectAllText(QLineEdit *box);

// Opens the in-program help at a topic path ("Sourcecode/def/3lokal.htm#a63")
// or at the start page for an empty topic. Reports nothing when the help or
// topic is missing.
void ShowHelpTopic(AppContext &context, const QString &topic);

// F1 anywhere in WINDOW is taken before its controls see it and opens TOPIC.
void InstallHelpKey(AppContext &context, QWidget *window, const QString &topic);

// Shows the main window again; windows opened from it call this when they close.
void ShowMainWindow(AppContext &context);

// Tells the user that an action ended because the database could not be read
// or written: WHAT the program was doing, then the engine's CAUSE.
void ShowDatabaseError(AppContext &context, QWidget *parent, const QString &what, const QString &cause);
