/*
 * Checks that two CSV name lists can be joined and read as one table of name, gender and race.
 * Generated texts pin the joining and the choice of columns by header, broken texts show what is
 * still read, and the shipped lists are checked for distinct names with the right gender.
 */
#include "progress/catalog/names_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

namespace zelmora {
namespace {

// The line break goes before each row and once at the end: two rows with prefix M and "\n" give
// the header, "\nM0,g,r", "\nM1,g,r" and "\n".
std::string NameList(std::string_view header, std::string_view prefix, int rows,
                     std::string_view lineBreak) {
  std::string text(header);
  for (int i = 0; i < rows; ++i)
    text += std::string(lineBreak) + std::string(prefix) + std::to_string(i) + ",g,r";
  return text + std::string(lineBreak);
}

TEST(NamesTable, TwoListsReadAsOneTableUnderTheFirstHeader) {
  const std::string male = NameList("name,gender,race", "M", 100, "\n");
  // The second list differs in its byte order mark and its line breaks, so the joined text mixes
  // both styles.
  const std::string female = NameList("\xEF\xBB\xBFName,Gender,Race", "F", 100, "\r\n");
  const std::vector<NamesDB> names = ReadNamesTable(JoinNameLists(male, female));
  // 100 rows, the second list's header line as an ordinary row, 100 rows.
  ASSERT_EQ(names.size(), 201u);
  EXPECT_EQ(names.front(), (NamesDB{"M0", "g", "r"}));
  EXPECT_EQ(names[99].name, "M99");
  // This row also shows that the byte order mark is gone, or the name would not equal "Name".
  EXPECT_EQ(names[100], (NamesDB{"Name", "Gender", "Race"}));
  EXPECT_EQ(names[101].name, "F0");
  EXPECT_EQ(names.back().name, "F99");
}

TEST(NamesTable, HeaderChoosesColumnsByReducedName) {
  // Reduced names pick column 1 for race, 2 for name and 4 for gender. The row "8,x" ends after
  // column 1, so it keeps its race and leaves the other two empty.
  const std::vector<NamesDB> names =
      ReadNamesTable("Id, RACE ,\"Name\",extra,Gender!\n7,indian,\"Rao, Anil\",x,male\n8,x\n");
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0], (NamesDB{"Rao, Anil", "male", "indian"}));
  EXPECT_EQ(names[1], (NamesDB{"", "", "x"}));
}

TEST(NamesTable, BrokenTextsGiveWhatCanBeRead) {
  EXPECT_TRUE(ReadNamesTable("").empty());
  EXPECT_TRUE(ReadNamesTable("name,gender,race\n").empty());
  // No header cell matches a known column, yet the data line still counts as a row.
  EXPECT_EQ(ReadNamesTable("first,second\nAnil,Kumar").size(), 1u);
  const std::vector<NamesDB> unclosed = ReadNamesTable("name\nAnil\n\"Ravi\nSuresh");
  ASSERT_EQ(unclosed.size(), 2u);
  EXPECT_EQ(unclosed[1].name, "Ravi\nSuresh");
}

// A file that cannot be opened gives an empty text, which then fails the row count below.
std::string ReadAsset(const std::string& relative) {
  std::ifstream in(std::string(ZELMORA_ASSETS_DIR) + "/" + relative, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(NamesTable, ShippedListsHoldDistinctNamesForBothGenders) {
  for (const auto& [file, gender] : {std::pair{"names/indian_male.csv", "male"},
                                     std::pair{"names/indian_female.csv", "female"}}) {
    const std::vector<NamesDB> names = ReadNamesTable(ReadAsset(file));
    EXPECT_GE(names.size(), 150u) << file;
    std::set<std::string> distinct;
    for (const NamesDB& row : names) {
      EXPECT_FALSE(row.name.empty()) << file;
      EXPECT_EQ(row.gender, gender) << row.name;
      distinct.insert(row.name);
    }
    EXPECT_EQ(distinct.size(), names.size()) << file;
  }
  const std::vector<NamesDB> joined = ReadNamesTable(
      JoinNameLists(ReadAsset("names/indian_male.csv"), ReadAsset("names/indian_female.csv")));
  // At least 150 rows from each list, plus the second header as a row.
  EXPECT_GE(joined.size(), 301u);
}

}  // namespace
}  // namespace zelmora
