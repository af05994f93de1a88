#include "nuvel/match_groups.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace zel::nuvel {
namespace {

std::vector<std::string_view> Numbered(std::size_t count) {
  static const std::vector<std::string> names = {"0", "1", "2", "3", "4", "5", "6", "7", "8",
                                                 "9", "a", "b", "c", "d", "e", "f", "g", "h"};
  return std::vector<std::string_view>(names.begin(), names.begin() + count);
}

// Growing and shrinking across the groups held in place and those on the
// heap keeps the groups before the new size and empties those after the
// old one; copies and moves keep them all.
TEST(NuvelMatchGroups, KeepTheirGroupsAcrossEverySize) {
  for (const std::size_t from : {0u, 3u, 8u, 9u, 16u}) {
    for (const std::size_t to : {0u, 1u, 8u, 9u, 17u}) {
      const std::vector<std::string_view> names = Numbered(from);
      // Set once all are there: groups on the heap are set there alone.
      MatchGroups groups;
      for (std::size_t i = 0; i < from; ++i) groups.push_back("");
      for (std::size_t i = 0; i < from; ++i) groups[i] = names[i];
      groups.resize(to);
      ASSERT_EQ(groups.size(), to) << from << " -> " << to;
      for (std::size_t i = 0; i < to; ++i) {
        EXPECT_EQ(groups[i], i < from ? names[i] : std::string_view()) << from << " -> " << to;
      }
      const MatchGroups copy = groups;
      EXPECT_EQ(copy, groups);
      MatchGroups moved = MatchGroups(copy);
      EXPECT_EQ(moved, groups);
      moved.push_back("x");
      EXPECT_FALSE(moved == groups);
    }
  }
  MatchGroups many(12);
  many.assign(3, "y");
  EXPECT_EQ(many, (MatchGroups{"y", "y", "y"}));
}

}  // namespace
}  // namespace zel::nuvel
