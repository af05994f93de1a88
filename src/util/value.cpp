/*
 * Builds Values whose collections and Bytes sit in shared const storage, and compares Values
 * deeply. Each collection constructor moves its argument into a fresh shared_ptr, so copies of a
 * Value point at the same collection. Equality first needs the same variant index. It then
 * compares shared contents by pointer and then by element, and plain alternatives directly.
 */
#include "util/value.hpp"

namespace zel::util {

// Bytes are made mutable and held as const, so take_if may move them out
// once this value is their only holder.
Value::Value(Bytes b)
    : storage_(std::shared_ptr<const Bytes>(std::make_shared<Bytes>(std::move(b)))) {}
// A null pointer becomes fresh empty Bytes, so a held Bytes pointer is never null and get_if and
// operator== may dereference it.
Value::Value(std::shared_ptr<const Bytes> shared)
    : storage_(shared ? std::move(shared) : std::make_shared<const Bytes>()) {}
std::shared_ptr<const Bytes> Value::shared_bytes() const {
  const auto* held = std::get_if<std::shared_ptr<const Bytes>>(&storage_);
  return held ? *held : nullptr;
}
Value::Value(Strings s) : storage_(std::make_shared<const Strings>(std::move(s))) {}
Value::Value(Array a) : storage_(std::make_shared<const Array>(std::move(a))) {}
Value::Value(Dictionary d) : storage_(std::make_shared<const Dictionary>(std::move(d))) {}
Value::Value(ArrayList l) : storage_(std::make_shared<const ArrayList>(std::move(l))) {}

bool Reference::operator==(const Reference& other) const {
  // Two null references are equal, and a null one never equals a non-null one. Otherwise the
  // targets are compared deeply.
  if (!target || !other.target) return target == other.target;
  return *target == *other.target;
}

Reference MakeReference(Value value) {
  return Reference{std::make_shared<const Value>(std::move(value))};
}

bool operator==(const Value& a, const Value& b) {
  if (a.storage_.index() != b.storage_.index()) return false;
  return std::visit(
      [&b](const auto& held) -> bool {
        using Held = std::decay_t<decltype(held)>;
        const auto& other = std::get<Held>(b.storage_);
        if constexpr (std::is_same_v<Held, std::shared_ptr<const Bytes>> ||
                      std::is_same_v<Held, std::shared_ptr<const Strings>> ||
                      std::is_same_v<Held, std::shared_ptr<const Array>> ||
                      std::is_same_v<Held, std::shared_ptr<const Dictionary>> ||
                      std::is_same_v<Held, std::shared_ptr<const ArrayList>>) {
          // The same pointer settles it without walking the content. Otherwise the elements are
          // compared, recursing through this operator for nested Values.
          return held == other || *held == *other;
        } else {
          return held == other;
        }
      },
      a.storage_);
}

}  // namespace zel::util
