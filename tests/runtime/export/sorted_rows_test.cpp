// The export's sort: numbers and dates by value, texts case-free in the locale's order, "+" then
// "-" keys, ties in the source's order, the same whether the rows fit one run or are merged from
// temporary files.
#include "runtime/export/sorted_rows.h"

#include <gtest/gtest.h>

namespace merix::rt::exports {
namespace {

RowSource From(std::vector<std::vector<std::string>> rows) {
  auto all = std::make_shared<std::vector<std::vector<std::string>>>(std::move(rows));
  auto next = std::make_shared<std::size_t>(0);
  return [all, next](std::vector<std::string>& cells) {
    if (*next >= all->size()) return false;
    cells = (*all)[(*next)++];
    return true;
  };
}

std::vector<std::string> Column(RowSource source, std::size_t cell) {
  std::vector<std::string> out, cells;
  while (source(cells)) out.push_back(cells[cell]);
  return out;
}

TEST(SortRowsTest, SortsByEachKeyInTurnTheSameInMemoryAndThroughRuns) {
  // Name, date, amount, and the source's order as the fourth cell.
  const std::vector<std::vector<std::string>> rows = {
      {"pérez", "05/03/2025", "10,00", "1"},    {"Álvarez", "", "-2,50", "2"},
      {"Perez", "01/01/2024", "1.000,00", "3"}, {"zapata", "05/03/2025", "9,99", "4"},
      {"ñandú", "31/12/2023", "-100,00", "5"},  {"nuñez", "01/01/2024", "10,00", "6"},
      {"Pérez", "05/03/2025", "10,00", "7"}};
  struct Case {
    std::vector<SortKey> keys;
    std::vector<std::string> order;
  } cases[] = {
      // Texts without regard to case, "ñ" after "n", an accent after its plain letter; names
      // equal but for case keep their order.
      {{{0, "@s20", false}}, {"2", "6", "5", "3", "1", "7", "4"}},
      // Amounts by value, not as texts ("1.000,00" after "9,99"), descending.
      {{{2, "@n-12`2", true}}, {"3", "1", "6", "7", "4", "2", "5"}},
      // Dates by value, the blank one first; then names descending within a date.
      {{{1, "@d6", false}, {0, "@s20", true}}, {"2", "5", "3", "6", "4", "1", "7"}},
  };
  for (const Case& c : cases) {
    for (std::size_t run : {100u, 2u}) {
      SCOPED_TRACE(run);
      EXPECT_EQ(Column(SortRows(From(rows), c.keys, run), 3), c.order);
    }
  }
}

TEST(SortRowsTest, ManyRunsMergeIntoOneOrder) {
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < 5000; ++i) rows.push_back({std::to_string((i * 7919) % 5000)});
  std::vector<std::string> got = Column(SortRows(From(rows), {{0, "@n6", false}}, 64), 0);
  ASSERT_EQ(got.size(), 5000u);
  for (int i = 0; i < 5000; ++i) ASSERT_EQ(got[static_cast<std::size_t>(i)], std::to_string(i));
}

}  // namespace
}  // namespace merix::rt::exports
