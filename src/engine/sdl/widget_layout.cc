/*
 * Works out where an open drop-down list lies and which options it shows. LayoutDropdownList
 * builds a plain value from the current placement and scroll row, and hit-testing, drawing and
 * scrolling read that value, so it must be built anew when either changes.
 */
#include "engine/sdl/widget_layout.h"

#include <algorithm>

namespace zelmora::engine::sdl {

int DropdownList::OptionAt(Vec2 point) const {
  if (!area.Contains(point) || rowHeight <= 0) return -1;
  const int row = static_cast<int>((point.y - area.top) / rowHeight);
  // A point exactly on the bottom edge divides to visibleRows, one past the last row.
  if (row < 0 || row >= visibleRows) return -1;
  return firstRow + row;
}

Bounds DropdownList::Row(int row) const {
  const float top = area.top + row * rowHeight;
  return {area.left, top, area.right, top + rowHeight};
}

int DropdownList::Scrolled(int rows) const {
  // With 10 options and 7 visible rows the first row stays within 0..3.
  return std::clamp(firstRow + rows, 0, std::max(0, optionCount - visibleRows));
}

DropdownList LayoutDropdownList(const Placement& dropdown, int option_count, int first_row,
                                float screen_height) {
  const Bounds box = BoundsOf(dropdown);
  DropdownList list;
  list.optionCount = std::max(0, option_count);
  // At least 1, so OptionAt never divides by zero for a list made here.
  list.rowHeight = std::max(box.bottom - box.top, 1.f);
  list.visibleRows = std::min(list.optionCount, kDropdownMaxRows);
  list.firstRow = std::clamp(first_row, 0, std::max(0, list.optionCount - list.visibleRows));
  const float height = list.rowHeight * list.visibleRows;
  // Below also wins when neither side has room. On a screen 1280 high, a box from 920 to 1000 with
  // five rows of 80 would end at 1400, so the list opens above, from 520.
  const bool fits_below = box.bottom + height <= screen_height || box.top - height < 0;
  const float top = fits_below ? box.bottom : box.top - height;
  list.area = {box.left, top, box.right, top + height};
  return list;
}

int FirstRowShowing(int selected, int option_count) {
  const int max_first = std::max(0, option_count - kDropdownMaxRows);
  // Puts the selection in the middle row where it can: option 10 of 20 gives first row 7.
  return std::clamp(selected - kDropdownMaxRows / 2, 0, max_first);
}

float FieldFontSize(float height) {
  return std::clamp(height * 0.42f, 14.f, 34.f);
}

}  // namespace zelmora::engine::sdl
