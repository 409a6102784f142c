#pragma once

#include <QString>

class AppContext;
struct InstalledPrinters;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// Closes every top-level window; when none is left the program ends.
void CloseAllForms();
// Places a window in the middle of the screen's free area (without task
// bars), at the size its layout gives it. A window larger than that area is
// made as large as the area, its content scrolling inside, and starts at the
// area's top left corner, so its title bar is never off the screen. A window
// not yet shown is placed again when it first appears, on the size it has then.
void CenterForm(QWidget *window);
// The same, in the middle of the window OVER (the screen when none).
void CenterFormOn(QWidget *window, const QWidget *over);
void SelectAllText(QLineEdit *box);
// Sets LABEL in the heading type of the secondary windows: 12 points, bold.
void SetHeadingFont(QLabel *label);

// Opens the in-program help at a topic path ("Sourcecode/def/3lokal.htm#a63")
// or at the start page for an empty topic. Reports nothing when the help or
// topic is missing.
void ShowHelpTopic(AppContext &context, const QString &topic);

// F1 anywhere in WINDOW is taken before its controls see it and opens TOPIC.
void InstallHelpKey(AppContext &context, QWidget *window, const QString &topic);

// The keys every window answers alike. Esc closes WINDOW (its close handler
// may ask first) unless ESCAPECLOSES is false because the window answers Esc
// itself; Enter presses the button that has the focus, else DEFAULTBUTTON
// (none: Enter stays with the window); Tab and Shift+Tab leave tables
// (Ctrl+Tab moves on from inside one); and every button and check box
// without an access key gets one that the window has free.
void InstallWindowKeys(QWidget *window, QPushButton *defaultButton = nullptr, bool escapeCloses = true);
// Gives every button and check box of WINDOW that has none an access key
// not yet taken by a menu, label, frame, tab or other button of WINDOW: the
// first free letter of a word, else any free letter of its caption.
void GiveAccessKeys(QWidget *window);
// A caption as it reads, without its access-key marks ("Trenne &Verbind."
// reads "Trenne Verbind.", "&&" reads "&").
QString PlainCaption(const QString &caption);

// The installed printers as the system lists them.
InstalledPrinters SystemPrinters();

// Puts the services of the windows into CONTEXT: the system's printers and
// the update check with its messages, the shop exchange's debug messages.
void InstallWindowServices(AppContext &context);

// Shows the main window again; windows opened from it call this when they close.
void ShowMainWindow(AppContext &context);
// The main window of CONTEXT, null while there is none.
QWidget *MainWindowOf(const AppContext &context);

// Tells the user that an action ended because the database could not be read
// or written: WHAT the program was doing, then the engine's CAUSE.
void ShowDatabaseError(AppContext &context, QWidget *parent, const QString &what, const QString &cause);
