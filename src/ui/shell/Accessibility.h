#pragma once

class QWidget;

// Gives the inputs of WINDOW the text of their label as accessible name
// where a screen reader would not find the label by itself: the label names
// the row around the input rather than the input (a text box with its "..."
// button). Inputs beside their label keep following it, also when the
// label's text changes later (on Linux a drop-down list is named by its entry
// and tells its label as "labelled by"). Call once the window's controls and
// labels exist.
void NameInputsAfterLabels(QWidget *window);
