// A bounded store of immutable entries by path, shared by request threads:
// past its count or its bytes the entries kept longest go first.
//
//   KeptEntries<Page> kept(1024, 64 << 20);
//   kept.Keep(path, page, page->html.size());
//   if (std::shared_ptr<const Page> page = kept.Find(path)) ...
#pragma once

#include <list>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>

namespace zel::web {

template <typename Entry>
class KeptEntries {
 public:
  KeptEntries(std::size_t max_entries, std::size_t max_bytes)
      : max_entries_(max_entries), max_bytes_(max_bytes) {}

  std::shared_ptr<const Entry> Find(const std::string& path) const {
    std::shared_lock lock(mutex_);
    const auto found = entries_.find(path);
    return found == entries_.end() ? nullptr : found->second.entry;
  }

  void Clear() {
    std::unique_lock lock(mutex_);
    entries_.clear();
    order_.clear();
    bytes_ = 0;
  }

  // Keeps entry for path in place of an earlier one; an entry larger than
  // the whole store is not kept.
  void Keep(const std::string& path, std::shared_ptr<const Entry> entry, std::size_t bytes) {
    if (bytes > max_bytes_) return;
    std::unique_lock lock(mutex_);
    if (const auto found = entries_.find(path); found != entries_.end()) {
      bytes_ -= found->second.bytes;
      order_.erase(found->second.place);
      entries_.erase(found);
    }
    while (!order_.empty() && (entries_.size() >= max_entries_ || bytes_ + bytes > max_bytes_)) {
      const auto oldest = entries_.find(order_.front());
      bytes_ -= oldest->second.bytes;
      entries_.erase(oldest);
      order_.pop_front();
    }
    bytes_ += bytes;
    order_.push_back(path);
    entries_.emplace(path, Kept{std::move(entry), bytes, std::prev(order_.end())});
  }

 private:
  struct Kept {
    std::shared_ptr<const Entry> entry;
    std::size_t bytes = 0;
    std::list<std::string>::iterator place;  // in order_
  };

  const std::size_t max_entries_;
  const std::size_t max_bytes_;
  mutable std::shared_mutex mutex_;
  std::unordered_map<std::string, Kept> entries_;
  std::list<std::string> order_;  // paths, oldest kept first
  std::size_t bytes_ = 0;
};

}  // namespace zel::web
