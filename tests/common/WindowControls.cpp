#include "WindowControls.h"

#include "shop/SuggestionWindow.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

SuggestionControls::SuggestionControls(const SuggestionWindow &window)
    : lblTitle(FindControl<QLabel>(window, "lblTitle")),
      Text1(FindControl<QPlainTextEdit>(window, "Text1")),
      cmdOK(FindControl<QPushButton>(window, "cmdOK"))
{
}

SuggestionControls ui(const SuggestionWindow &window) { return SuggestionControls(window); }
