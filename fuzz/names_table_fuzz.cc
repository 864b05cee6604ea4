// The name lists are assets, but a damaged or hand-edited file must still give
// rows and messages, never a crash. Input: a split byte, then the text; the
// text is read as it stands and, split at that byte, as the two lists joined.
// Cells written back in the reader's own quoting must read back unchanged.

#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "fuzz_device.h"
#include "progress/catalog/csv_table.h"
#include "progress/catalog/names_table.h"

using namespace zelmora;

namespace {

// Every cell quoted, quotes doubled, rows ended by a line feed.
std::string Write(const std::vector<CsvRow>& rows) {
  std::string out;
  for (const CsvRow& row : rows) {
    for (size_t c = 0; c < row.size(); ++c) {
      if (c) out += ',';
      out += '"';
      for (char ch : row[c]) {
        if (ch == '"') out += '"';
        out += ch;
      }
      out += '"';
    }
    out += '\n';
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  engine::AppContext& app = fuzz::QuietDevice();
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  const CsvTable table = ParseCsv(text);
  for (const CsvRow& row : table.rows) FUZZ_CHECK(!row.empty());
  const CsvTable again = ParseCsv(Write(table.rows));
  FUZZ_CHECK(again.errors.empty());
  FUZZ_CHECK(again.rows == table.rows);

  const std::vector<NamesDB> names = ReadNamesTable(text);
  FUZZ_CHECK(names.size() == (table.rows.empty() ? 0 : table.rows.size() - 1));

  const size_t split = std::min<size_t>(data[0], text.size());
  ReadNamesTable(JoinNameLists(text.substr(0, split), text.substr(split)));
  for (const CsvRow& row : table.rows)
    for (const std::string& cell : row) FUZZ_CHECK(ReduceHeaderCell(cell).size() <= cell.size());
  app.log().capture().Clear();
  return 0;
}
