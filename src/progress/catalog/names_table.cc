/*
 * Builds the opponents' name entries from two CSV texts. JoinNameLists makes one text of them, and
 * ReadNamesTable parses it, turns each header cell into a pointer to the NamesDB field it fills,
 * and then copies the cells of the later rows by column position.
 */
#include "progress/catalog/names_table.h"

#include <fmt/format.h>

#include "engine/log.h"

#include "progress/catalog/csv_table.h"

namespace zelmora {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string_view WithoutByteOrderMark(std::string_view text) {
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  return text;
}

// The field of a row that a reduced header fills, or none.
std::string NamesDB::*FieldForHeader(std::string_view reduced) {
  if (reduced == "name") return &NamesDB::name;
  if (reduced == "gender") return &NamesDB::gender;
  if (reduced == "race") return &NamesDB::race;
  return nullptr;
}

}  // namespace

std::string JoinNameLists(std::string_view csvIndianMale, std::string_view csvIndianFemale) {
  std::string text(WithoutByteOrderMark(csvIndianMale));
  // Keeps the female header off the last male row when the male list lacks a final line break. If
  // it has one, the extra break is an empty line, which ParseCsv skips.
  text += '\n';
  text += WithoutByteOrderMark(csvIndianFemale);
  return text;
}

std::vector<NamesDB> ReadNamesTable(std::string_view text) {
  const CsvTable table = ParseCsv(text);
  for (const std::string& error : table.errors)
    engine::LogError(fmt::format("Name list: {}", error));
  if (table.rows.empty()) {
    engine::LogError(fmt::format("Name list is empty"));
    return {};
  }

  // One slot per header cell, null for an ignored column, so that slot c always belongs to cell c
  // of a row.
  std::vector<std::string NamesDB::*> columns;
  bool hasName = false;
  for (const std::string& cell : table.rows.front()) {
    columns.push_back(FieldForHeader(ReduceHeaderCell(cell)));
    hasName = hasName || columns.back() == &NamesDB::name;
  }
  if (!hasName) engine::LogError(fmt::format("Name list has no \"name\" column"));

  std::vector<NamesDB> names;
  // The empty table has already returned, so the subtraction cannot wrap around.
  names.reserve(table.rows.size() - 1);
  for (size_t r = 1; r < table.rows.size(); ++r) {
    const CsvRow& row = table.rows[r];
    NamesDB entry;
    // Cells beyond the header are dropped, and if two columns map to the same field the later one
    // wins.
    for (size_t c = 0; c < row.size() && c < columns.size(); ++c)
      if (columns[c] != nullptr) entry.*columns[c] = row[c];
    names.push_back(std::move(entry));
  }
  return names;
}

}  // namespace zelmora
