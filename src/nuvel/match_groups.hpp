// The groups of one match: group 0, then each capture group ("" when it took
// no part). Most of the converter's patterns have a few, so up to eight are
// held in place: a match record is made, copied and moved without the heap
// and without a general container's bookkeeping (a conversion moves tens of
// thousands of records). More groups are held on the heap.
//
//   MatchGroups groups{"**b**", "b"};
//   groups.resize(16);  // groups[2] to groups[15] empty
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace zel::nuvel {

// A record is copied whole, the unset views past its groups too: one
// fixed-size copy costs less than one sized by the groups.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
class MatchGroups {
 public:
  using value_type = std::string_view;
  using iterator = std::string_view*;
  using const_iterator = const std::string_view*;
  static constexpr std::size_t kInPlace = 8;

  MatchGroups() = default;
  explicit MatchGroups(std::size_t count) { resize(count); }
  MatchGroups(std::initializer_list<std::string_view> groups) { *this = groups; }
  MatchGroups& operator=(std::initializer_list<std::string_view> groups) {
    resize(0);
    resize(groups.size());
    std::copy(groups.begin(), groups.end(), begin());
    return *this;
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::string_view* data() { return size_ > kInPlace ? spilled_.data() : in_place_.views.data(); }
  const std::string_view* data() const {
    return size_ > kInPlace ? spilled_.data() : in_place_.views.data();
  }
  iterator begin() { return data(); }
  iterator end() { return data() + size_; }
  const_iterator begin() const { return data(); }
  const_iterator end() const { return data() + size_; }
  std::string_view& operator[](std::size_t i) { return data()[i]; }
  const std::string_view& operator[](std::size_t i) const { return data()[i]; }
  std::string_view& front() { return data()[0]; }
  const std::string_view& front() const { return data()[0]; }

  // count groups, those past the present ones empty.
  void resize(std::size_t count) {
    if (count <= kInPlace) {
      if (size_ > kInPlace) {
        std::copy_n(spilled_.begin(), count, in_place_.views.begin());
        spilled_.clear();
      } else if (count > size_) {
        std::fill(in_place_.views.begin() + size_, in_place_.views.begin() + count,
                  std::string_view());
      }
    } else {
      if (size_ <= kInPlace) {
        spilled_.assign(in_place_.views.begin(), in_place_.views.begin() + size_);
      }
      spilled_.resize(count);
    }
    size_ = count;
  }
  void assign(std::size_t count, std::string_view group) {
    if (count <= kInPlace) {
      spilled_.clear();
      std::fill_n(in_place_.views.begin(), count, group);
    } else {
      spilled_.assign(count, group);
    }
    size_ = count;
  }
  void push_back(std::string_view group) {
    if (size_ < kInPlace) {
      in_place_.views[size_++] = group;
      return;
    }
    resize(size_ + 1);
    spilled_.back() = group;
  }
  void emplace_back(std::string_view group) { push_back(group); }

  friend bool operator==(const MatchGroups& a, const MatchGroups& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  // Left unset until a group is put there: a match record is made for
  // every search, most of them with fewer groups or none.
  union InPlace {
    InPlace() {}  // NOLINT: leaves the views unset on purpose
    std::array<std::string_view, kInPlace> views;
  } in_place_;
  std::vector<std::string_view> spilled_;
  std::size_t size_ = 0;
};
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

}  // namespace zel::nuvel
