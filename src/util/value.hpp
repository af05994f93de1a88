// The dynamic value model: whatever JSON configuration holds, or what code
// assembles by hand, travels through the system as a `Value`.
//
//   Value port = 8080.0;                 // a number (every JSON number)
//   Value code = std::int64_t{404};      // an integer (code only)
//   Value site = Dictionary{{"name", "Zel"}, {"ports", Array{80.0, 443.0}}};
//   if (const Dictionary* d = site.get_if<Dictionary>()) { ... }
//
// Kinds never convert into one another: a number is not an integer and an
// Array of strings is not a list of strings. Collections are held through
// shared immutable storage, so copying a Value is cheap and copies share their
// nested values. A Value is immutable once built and safe to read from any
// thread.
#pragma once

#include <any>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace zel::util {

class Value;

using Array = std::vector<Value>;
// Byte order, as std::less, with differing first bytes told in line:
// nearly every lookup among a dictionary's few keys is settled by them,
// without a library call to compare.
struct KeyOrder {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const noexcept {
    if (!a.empty() && !b.empty() && a.front() != b.front()) {
      return static_cast<unsigned char>(a.front()) < static_cast<unsigned char>(b.front());
    }
    return a < b;
  }
};

// Sorted by key (byte order), so every iteration and every output is deterministic.
using Dictionary = std::map<std::string, Value, KeyOrder>;
using Strings = std::vector<std::string>;  // a list of strings: a kind of its own
using ArrayList = std::vector<Array>;      // a list of Arrays (element descriptions)

// Raw bytes, such as a file's contents: never a string.
struct Bytes {
  std::string data;
  bool operator==(const Bytes&) const = default;
};

// A callable stored as a value. It holds any callable type; `Get` hands it
// back only to a caller that asks for exactly that type.
struct Function {
  std::shared_ptr<const std::any> callable;
  bool operator==(const Function& other) const { return callable == other.callable; }
};

// A reference to another value, or the null reference when `target` is empty.
struct Reference {
  std::shared_ptr<const Value> target;
  bool operator==(const Reference& other) const;
};

enum class Kind {
  Null,
  Boolean,
  Number,   // 64-bit float
  Float32,  // 32-bit float, built by code
  Integer,  // signed integer of any width, built by code
  String,
  Bytes,
  Strings,
  Array,
  Dictionary,
  ArrayList,
  Function,
  Reference,
};

class Value {
 public:
  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool b) : storage_(b) {}
  Value(double d) : storage_(d) {}
  Value(float f) : storage_(f) {}
  template <std::integral I>
  requires(!std::same_as<I, bool> && !std::same_as<I, char> &&
           (std::is_signed_v<I> || sizeof(I) < sizeof(std::int64_t))) Value(I i)
      : storage_(static_cast<std::int64_t>(i)) {}
  Value(std::string s) : storage_(std::move(s)) {}
  Value(std::string_view s) : storage_(std::string(s)) {}
  Value(const char* s) : storage_(std::string(s)) {}
  Value(Bytes b);
  // Holds bytes that others hold too, without copying them (a null pointer
  // gives empty Bytes).
  Value(std::shared_ptr<const Bytes> shared);
  Value(Strings s);
  Value(Array a);
  Value(Dictionary d);
  Value(ArrayList l);
  Value(Function f) : storage_(std::move(f)) {}
  Value(Reference r) : storage_(std::move(r)) {}

  // Stores any callable as a function value.
  template <class F>
  static Value FromFunction(F callable) {
    return Value(Function{std::make_shared<const std::any>(std::move(callable))});
  }

  Kind kind() const { return static_cast<Kind>(storage_.index()); }
  bool is_null() const { return kind() == Kind::Null; }

  // The held value when it is of kind T, else nullptr. T is one of bool,
  // double, float, std::int64_t, std::string, Bytes, Strings, Array,
  // Dictionary, ArrayList, Function, Reference.
  template <class T>
  const T* get_if() const;

  // The held Bytes themselves, shared with this value; nullptr for another
  // kind.
  std::shared_ptr<const Bytes> shared_bytes() const;

  // The held string or Bytes for moving out, when this value is its only
  // holder (a shared Bytes is copied first); nullptr for another kind.
  template <class T>
  T* take_if();

  // Whether T names one of the kinds above.
  template <class T>
  static constexpr bool is_kind_type =
      std::is_same_v<T, bool> || std::is_same_v<T, double> || std::is_same_v<T, float> ||
      std::is_same_v<T, std::int64_t> || std::is_same_v<T, std::string> ||
      std::is_same_v<T, Bytes> || std::is_same_v<T, Strings> || std::is_same_v<T, Array> ||
      std::is_same_v<T, Dictionary> || std::is_same_v<T, ArrayList> ||
      std::is_same_v<T, Function> || std::is_same_v<T, Reference>;

  // Deep comparison of kind and content.
  friend bool operator==(const Value& a, const Value& b);

 private:
  using Storage = std::variant<std::monostate, bool, double, float, std::int64_t, std::string,
                               std::shared_ptr<const Bytes>, std::shared_ptr<const Strings>,
                               std::shared_ptr<const Array>, std::shared_ptr<const Dictionary>,
                               std::shared_ptr<const ArrayList>, Function, Reference>;
  Storage storage_;
};

// A reference to a fresh copy of value.
Reference MakeReference(Value value);

template <class T>
const T* Value::get_if() const {
  static_assert(is_kind_type<T>, "not a kind of Value");
  if constexpr (std::is_same_v<T, Bytes> || std::is_same_v<T, Strings> ||
                std::is_same_v<T, Array> || std::is_same_v<T, Dictionary> ||
                std::is_same_v<T, ArrayList>) {
    const auto* held = std::get_if<std::shared_ptr<const T>>(&storage_);
    return held ? held->get() : nullptr;
  } else {
    return std::get_if<T>(&storage_);
  }
}

template <class T>
T* Value::take_if() {
  static_assert(std::is_same_v<T, std::string> || std::is_same_v<T, Bytes>);
  if constexpr (std::is_same_v<T, std::string>) {
    return std::get_if<std::string>(&storage_);
  } else {
    auto* held = std::get_if<std::shared_ptr<const Bytes>>(&storage_);
    if (held == nullptr || !*held) return nullptr;
    auto owned = held->use_count() == 1 ? std::const_pointer_cast<Bytes>(*held)
                                        : std::make_shared<Bytes>(**held);
    *held = owned;
    return owned.get();
  }
}

}  // namespace zel::util
