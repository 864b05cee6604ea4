/*
 * Exercises the CSV reader, which turns a text into rows of cells plus a list of error messages.
 * Tables of small texts pin the quoting and line break rules, then malformed quotes show that a
 * fault is reported while its text is still kept. Random texts check that no letter is lost, and a
 * last test covers the reduction of header cells to plain keys.
 */
#include "progress/catalog/csv_table.h"

#include <gtest/gtest.h>

#include <random>

namespace zelmora {
namespace {

using Rows = std::vector<CsvRow>;

TEST(ParseCsv, WellFormedTables) {
  // Commas separate, so ",x," makes three cells with the outer two empty. A line with nothing on
  // it makes no row, but one holding an empty quoted cell does.
  const struct {
    std::string_view label, text;
    Rows rows;
  } cases[] = {
      {"plain", "a,b\nc,d", {{"a", "b"}, {"c", "d"}}},
      {"trailing line break", "a,b\n", {{"a", "b"}}},
      {"crlf", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
      {"empty lines make no row", "a\n\n\r\nb\n\n", {{"a"}, {"b"}}},
      {"empty cells", ",x,\n,", {{"", "x", ""}, {"", ""}}},
      {"quoted comma and line break",
       "\"Rao, Anil\",\"two\nlines\"\nz",
       {{"Rao, Anil", "two\nlines"}, {"z"}}},
      {"quoted crlf kept", "\"a\r\nb\"", {{"a\r\nb"}}},
      {"doubled quotes", "\"say \"\"hi\"\"\",\"\"\"\"", {{"say \"hi\"", "\""}}},
      {"empty quoted cell is a row", "\"\"\nx", {{""}, {"x"}}},
      {"quote inside unquoted cell", "O\"Neil,b", {{"O\"Neil", "b"}}},
      {"lone carriage return is text", "a\rb,c", {{"a\rb", "c"}}},
  };
  for (const auto& c : cases) {
    const CsvTable table = ParseCsv(c.text);
    EXPECT_EQ(table.rows, c.rows) << c.label;
    EXPECT_TRUE(table.errors.empty()) << c.label;
  }
}

TEST(ParseCsv, MalformedQuotesAreReportedAndKept) {
  const CsvTable unclosed = ParseCsv("name\n\"Anil,male\nRavi,male");
  ASSERT_EQ(unclosed.rows.size(), 2u);
  EXPECT_EQ(unclosed.rows[1], CsvRow{"Anil,male\nRavi,male"});
  ASSERT_EQ(unclosed.errors.size(), 1u);
  EXPECT_NE(unclosed.errors[0].find("line 2"), std::string::npos);

  // Text after a closing quote is joined to the cell, giving Anilx, and the comma and line break
  // after it separate again.
  const CsvTable trailing = ParseCsv("\"Anil\"x,male\r\nRavi");
  EXPECT_EQ(trailing.rows, (Rows{{"Anilx", "male"}, {"Ravi"}}));
  ASSERT_EQ(trailing.errors.size(), 1u);
  EXPECT_NE(trailing.errors[0].find("line 1"), std::string::npos);

  // In the second text the first quote opens the cell, the next two stand for one quote character,
  // and nothing is left to close it.
  const struct {
    std::string_view text;
    Rows rows;
  } unclosedCases[] = {
      {"\"", {{""}}}, {"\"\"\"", {{"\""}}}, {",\"", {{"", ""}}}, {"\"a\"\"", {{"a\""}}}};
  for (const auto& c : unclosedCases) {
    const CsvTable table = ParseCsv(c.text);
    EXPECT_EQ(table.rows, c.rows) << c.text;
    EXPECT_EQ(table.errors.size(), 1u) << c.text;
  }
}

// Texts made of the characters that steer the reader, in every mixture: no
// text may crash it, and every byte that is not syntax must survive in a cell.
TEST(ParseCsv, RandomTextsNeverBreakTheReader) {
  // A fixed seed gives the same texts on every run, so a failure can be repeated.
  std::mt19937 random(7);
  constexpr std::string_view kAlphabet = "\",\n\rab";
  for (int round = 0; round < 5000; ++round) {
    std::string text(random() % 24, ' ');
    for (char& c : text) c = kAlphabet[random() % kAlphabet.size()];
    const CsvTable table = ParseCsv(text);
    size_t letters = 0, kept = 0;
    // Letters are counted because they are never syntax, while quotes, commas and line breaks may
    // rightly vanish.
    for (char c : text) letters += c == 'a' || c == 'b';
    for (const CsvRow& row : table.rows)
      for (const std::string& cell : row)
        for (char c : cell) kept += c == 'a' || c == 'b';
    EXPECT_EQ(kept, letters) << text;
  }
}

TEST(ReduceHeaderCell, KeepsLowerCaseLettersAndDigits) {
  EXPECT_EQ(ReduceHeaderCell(" Name "), "name");
  EXPECT_EQ(ReduceHeaderCell("GENDER:"), "gender");
  // The UTF-8 byte order mark goes the same way as the underscore, so a marked file still matches
  // its first column.
  EXPECT_EQ(ReduceHeaderCell("\xEF\xBB\xBFrace_2"), "race2");
  EXPECT_EQ(ReduceHeaderCell("--"), "");
}

}  // namespace
}  // namespace zelmora
