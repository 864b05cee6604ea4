#pragma once
// Reader for the comma-separated text assets (the name lists). Lenient by
// design: a malformed asset yields the rows that can be made of it plus a
// description of each fault, never an exception.

#include <string>
#include <string_view>
#include <vector>

namespace zelmora {

using CsvRow = std::vector<std::string>;

struct CsvTable {
  std::vector<CsvRow> rows;         // every row in order, the header row included
  std::vector<std::string> errors;  // one line per malformed place, with its line number
};

// Splits `text` into rows and cells. Rows end at a line feed, a carriage
// return before it belongs to the break; cells end at a comma. A cell that
// starts with a double quote runs to the matching quote: commas and line
// breaks inside are part of the cell and two double quotes stand for one.
// A quote inside an unquoted cell is an ordinary character. Empty lines make
// no row. Faults, recorded in `errors`: text between a closing quote and the
// next comma or line break (kept, appended to the cell) and a quote that is
// never closed (the cell takes the rest of the text).
CsvTable ParseCsv(std::string_view text);

// A header cell reduced to its letters and digits with capitals made small:
// " Name " and "NAME:" both give "name". Only ASCII letters and digits are
// kept, which also drops a byte-order mark in front of the first header.
std::string ReduceHeaderCell(std::string_view cell);

}  // namespace zelmora
