/*
 * Tests Value: Bytes are shared between copies until taken, taking copies them when another holder
 * remains, and bytes adopted from a shared_ptr are held without copying. Comparison is deep but
 * never equates different kinds, such as double and int64. Dictionary keys iterate in plain byte
 * order and can be looked up by string_view.
 */
#include "util/value.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zel::util {
namespace {

TEST(Value, TakingBytesNeverChangesAnotherHolder) {
  Value original(Bytes{"payload"});
  Value copy = original;
  // The copy shares its Bytes with original, so take_if copies them first; moving out of the taken
  // data leaves original's "payload" intact.
  Bytes* taken = copy.take_if<Bytes>();
  ASSERT_NE(taken, nullptr);
  const std::string moved = std::move(taken->data);
  EXPECT_EQ(moved, "payload");
  EXPECT_EQ(original.get_if<Bytes>()->data, "payload");

  Value alone(Bytes{"mine"});
  const Bytes* before = alone.get_if<Bytes>();
  // With no other holder, take_if hands out the existing Bytes unchanged.
  EXPECT_EQ(alone.take_if<Bytes>(), before);  // sole holder: no copy
  EXPECT_EQ(Value("text").take_if<Bytes>(), nullptr);

  // Bytes kept elsewhere are held, not copied; taking them copies.
  const auto kept = std::make_shared<const Bytes>(Bytes{"kept"});
  Value shared(kept);
  EXPECT_EQ(shared.get_if<Bytes>(), kept.get());
  EXPECT_EQ(shared.shared_bytes(), kept);
  // Bytes adopted from a const shared_ptr are copied on take, so kept still reads "kept".
  EXPECT_NE(shared.take_if<Bytes>(), kept.get());
  EXPECT_EQ(kept->data, "kept");
  // A null shared_ptr reads as empty Bytes, not as a null pointer.
  EXPECT_EQ(Value(std::shared_ptr<const Bytes>()).get_if<Bytes>()->data, "");
  EXPECT_EQ(Value("text").shared_bytes(), nullptr);
}

TEST(Value, KindsCompareDeeply) {
  EXPECT_EQ(Value(Array{1.0, "a"}), Value(Array{1.0, "a"}));
  EXPECT_NE(Value(Array{"a"}), Value(Strings{"a"}));
  // Kinds never compare equal across types, even for the same number.
  EXPECT_NE(Value(1.0), Value(std::int64_t{1}));
  EXPECT_NE(Value(1.0f), Value(1.0));
  EXPECT_EQ(Value(MakeReference(Value(2))), Value(MakeReference(Value(2))));
}

// A dictionary's keys come in byte order, bytes past ASCII after it and a
// key after its prefixes, whichever byte tells them apart.
TEST(Value, DictionaryKeysInByteOrder) {
  const std::vector<std::string> keys = {"",          "A",    "Z",    "a",        "ab",
                                         "b",         "ba",   "\x7f", "\x80",     "\xC3\xA9",
                                         "\xC3\xA9x", "\xFF", "file", "file_tag", "files"};
  Dictionary dictionary;
  // Inserting in reverse shows the order comes from the keys, not from insertion.
  for (auto key = keys.rbegin(); key != keys.rend(); ++key) dictionary.emplace(*key, Value());
  std::vector<std::string> order;
  for (const auto& [key, value] : dictionary) order.push_back(key);
  std::vector<std::string> sorted = keys;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(order, sorted);
  // Lookup by string_view needs no std::string built.
  EXPECT_TRUE(dictionary.contains(std::string_view("file_tag")));
  EXPECT_FALSE(dictionary.contains(std::string_view("fil")));
}

}  // namespace
}  // namespace zel::util
