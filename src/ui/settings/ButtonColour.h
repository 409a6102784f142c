#pragma once

#include <QColor>

class QPushButton;

// The background colour with which a settings window reports a state on a
// button (yellow while working, green for success, red for failure); an
// invalid colour gives the button its normal face again.
void SetButtonColour(QPushButton *button, const QColor &colour);
