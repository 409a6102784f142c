#pragma once

#include <QString>

class MainWindow;

namespace Bench {

// The list figures on a started main window whose database holds 1,000,000
// positions in 10,000 batches of articles "0000000" to ARTICLES - 1, each
// name PREFIX + the figure's name:
//   sort_first_1m_ms    the first sort by a column other than ANR (its
//                       running numbers need the positions of every article)
//   sort_<column>_1m_ms sorting all positions by the column, ascending and
//                       descending, the chosen row following
//   filter_1m_ms        filter by article among the 1,000,000 positions
//   select_batch_1m_ms  choosing a batch in the selector
//   fill_selector_10k_ms / selector_open_10k_ms / selector_scroll_10k_ms
//                       the selector with 10,000 batches: refilled, opened,
//                       and the slowest step of scrolling the open list a
//                       page at a time down to its last entry
// Ends the program when the window shows a message.
void measureList(MainWindow &window, const QString &prefix, int articles);

} // namespace Bench
