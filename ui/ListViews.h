#pragma once

#include <functional>

class QAbstractItemView;
class QTableView;

namespace qlm {
class ListBox;
}

namespace qlm::ui {

// Keeps the rows selected in a view and in its list the same, both ways. A
// click reaches the list at once; what the program selects shows once the
// current event is done, so a loop that selects row by row is drawn once.
// The view's selection mode follows the list's.
void followSelection(QAbstractItemView &view, ListBox &list);

// Gives a table view's columns the list's widths (a width of 0 hides the
// column; shares and percentages are taken of the view's width, again as it
// resizes) and writes a width the user drags back into the list, in pixels;
// `written` is called after each such write.
void followColumnWidths(QTableView &view, ListBox &list, std::function<void()> written = {});

} // namespace qlm::ui
