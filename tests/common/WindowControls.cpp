#include "WindowControls.h"

#include "settings/SetLogfilesWindow.h"
#include "shop/SuggestionWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

SuggestionControls::SuggestionControls(const SuggestionWindow &window)
    : lblTitle(FindControl<QLabel>(window, "lblTitle")),
      Text1(FindControl<QPlainTextEdit>(window, "Text1")),
      cmdOK(FindControl<QPushButton>(window, "cmdOK"))
{
}

SuggestionControls ui(const SuggestionWindow &window) { return SuggestionControls(window); }

LogfilesControls::LogfilesControls(const SetLogfilesWindow &window)
    : txtKommando(FindControl<QLineEdit>(window, "txtKommando")),
      cmdKommando(FindControl<QPushButton>(window, "cmdKommando")),
      Label3(FindControl<QLabel>(window, "Label3")),
      txtVerlauf(FindControl<QTableWidget>(window, "txtVerlauf")),
      labNoLog(FindControl<QLabel>(window, "labNoLog")),
      cmdLogdel(FindControl<QPushButton>(window, "cmdLogdel")),
      cmdOK(FindControl<QPushButton>(window, "cmdOK"))
{
}

LogfilesControls ui(const SetLogfilesWindow &window) { return LogfilesControls(window); }
