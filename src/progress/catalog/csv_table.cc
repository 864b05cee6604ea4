#include "progress/catalog/csv_table.h"

#include <fmt/format.h>

#include <cctype>

namespace zelmora {
namespace {

// Walks the text once; `line` counts physical lines for error messages.
class CsvParser {
 public:
  explicit CsvParser(std::string_view text) : text_(text) {}

  CsvTable Parse() {
    while (pos_ < text_.size()) ParseRow();
    return std::move(table_);
  }

 private:
  bool AtEnd() const { return pos_ >= text_.size(); }
  char Peek() const { return text_[pos_]; }

  // True (and consumes it) when a line break, "\n" or "\r\n", starts here.
  bool TakeLineBreak() {
    if (Peek() == '\n') {
      ++pos_;
      ++line_;
      return true;
    }
    if (IsCrLf()) {
      pos_ += 2;
      ++line_;
      return true;
    }
    return false;
  }

  bool IsCrLf() const {
    return Peek() == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n';
  }

  bool AtCellEnd() const { return AtEnd() || Peek() == ',' || Peek() == '\n' || IsCrLf(); }

  void ParseRow() {
    if (TakeLineBreak()) return;  // an empty line is no row
    CsvRow row;
    for (;;) {
      row.push_back(ParseCell());
      if (AtEnd() || TakeLineBreak()) break;
      ++pos_;  // the comma that ended the cell
    }
    table_.rows.push_back(std::move(row));
  }

  // Reads one cell and stops before the comma or line break that ends it.
  std::string ParseCell() {
    std::string cell;
    if (!AtEnd() && Peek() == '"') {
      ParseQuoted(cell);
      if (AtCellEnd()) return cell;
      table_.errors.push_back(
          fmt::format("line {}: text after the closing quote of a cell", line_));
    }
    while (!AtCellEnd()) cell += text_[pos_++];
    return cell;
  }

  // From the opening quote to just past the closing one.
  void ParseQuoted(std::string& cell) {
    const int startLine = line_;
    ++pos_;
    while (!AtEnd()) {
      const char c = text_[pos_++];
      if (c == '"') {
        if (AtEnd() || Peek() != '"') return;
        ++pos_;  // doubled quote
      } else if (c == '\n') {
        ++line_;
      }
      cell += c;
    }
    table_.errors.push_back(fmt::format(
        "line {}: quoted cell is never closed; it takes the rest of the text", startLine));
  }

  std::string_view text_;
  size_t pos_ = 0;
  int line_ = 1;
  CsvTable table_;
};

}  // namespace

CsvTable ParseCsv(std::string_view text) {
  return CsvParser(text).Parse();
}

std::string ReduceHeaderCell(std::string_view cell) {
  std::string reduced;
  for (char c : cell) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80 && std::isalnum(byte)) reduced += static_cast<char>(std::tolower(byte));
  }
  return reduced;
}

}  // namespace zelmora
