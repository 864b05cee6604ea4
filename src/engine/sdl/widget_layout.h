#pragma once
// Geometry of the parts of widgets that the scene does not hold as objects:
// the open list of a drop-down and the text area of an input field. The
// renderer draws these rects and the pointer input hits them.

#include "engine/sdl/placement.h"

namespace zelmora::engine::sdl {

// Rows of an open drop-down list, in logical pixels.
struct DropdownList {
  Bounds area;
  float rowHeight = 0;
  int firstRow = 0;     // index of the option in the top visible row
  int visibleRows = 0;  // how many rows are shown
  int optionCount = 0;

  // The option index under `point`, or -1.
  int OptionAt(Vec2 point) const;
  // The rect of visible row `row` (0 = top visible row).
  Bounds Row(int row) const;
  // First row scrolled by `rows`, kept within the options.
  int Scrolled(int rows) const;
};

// At most this many rows show at once; longer lists scroll.
constexpr int kDropdownMaxRows = 7;

// The list of a drop-down at `dropdown` with `option_count` options whose top
// row shows option `first_row`: rows as tall as the drop-down, directly below
// it, or above it when they would leave a screen of `screen_height`.
DropdownList LayoutDropdownList(const Placement& dropdown, int option_count, int first_row,
                                float screen_height);

// A first row that shows `selected` when a list of `option_count` opens.
int FirstRowShowing(int selected, int option_count);

// Horizontal padding inside input fields and drop-downs, logical pixels.
constexpr float kFieldPadding = 18;
// Font size of the text of an input field or drop-down of `height`.
float FieldFontSize(float height);

}  // namespace zelmora::engine::sdl
