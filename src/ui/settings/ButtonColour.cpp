#include "ui/settings/ButtonColour.h"

#include <QPushButton>

void SetButtonColour(QPushButton *button, const QColor &colour)
{
    // A style sheet colours the button on every platform style; the palette
    // alone is ignored by the native Windows and macOS styles.
    button->setStyleSheet(colour.isValid() ? QStringLiteral("QPushButton { background-color: %1; border: 1px solid #808080; "
                                                            "border-radius: 2px; padding: 3px 10px; }")
                                                 .arg(colour.name())
                                           : QString());
}
