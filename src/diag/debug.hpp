// Debug lines: the system's only diagnostic channel, one line per call on
// standard error, headed by the caller's source position.
//
//   DebugPrint("get:", 80, Array{1.0, "a"});
//   // >[DEV]>[42]src/web/x.cpp(void zel::web::F()): get:80[1,"a"]
//
// Each line is built in memory and written with one call, so lines printed
// by concurrent requests never interleave. There are no levels and no switch.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <source_location>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "util/patterns.hpp"
#include "util/value.hpp"

namespace zel::diag {

struct DebugStackLineModel {
  std::int64_t Line = 0;
  std::string Method;
  std::string File;
};

DebugStackLineModel NewDebugStackLineModel(std::int64_t line, std::string method, std::string file);
// From a match of RE_TRACE_STACK: group 4 the line (0 when unreadable),
// group 1 the function, group 3 the file.
DebugStackLineModel NewDebugStackLineFromMatch(const util::PatternMatch& match);

// The calling thread's stack, innermost first: GetTraceStack(0) starts with
// the frame that called it, GetTraceStack(1) with that frame's caller.
// Needs debug information for files and lines; it is slow, meant for rare use.
std::vector<DebugStackLineModel> GetTraceStack(int skip);

// The printed form of one item: "nil", strings as they are, booleans,
// integers in decimal, floats as "+3.500000e+000", references as "*" and the
// referenced value, anything else as JSON.
std::string DebugPrintItem(const util::Value& item);
// A reference to a string, an integer or a float: "*" and its value, "*nil"
// for the null reference; references to other kinds print as JSON.
std::string DebugPrintPointer(const util::Reference& value);
// The JSON text of item, or "(0x«kind»,0x«data»)" when it has none.
std::string DebugPrintJSON(const util::Value& item);
// Float notation of the debug line: sign, one digit, six decimals, a
// three-digit exponent; "NaN", "+Inf", "-Inf".
std::string DebugFormatFloat(double value);

// One item of a debug line: text printed as it is, or a value printed as
// DebugPrintItem prints it. Text is only viewed, never copied.
struct DebugItem {
  template <class Item>
  DebugItem(const Item& item) {  // NOLINT: made from any item of DebugPrint
    if constexpr (std::is_convertible_v<const Item&, std::string_view> &&
                  !std::is_null_pointer_v<Item>) {
      text = item;
    } else {
      value = util::Value(item);
      is_value = true;
    }
  }
  std::string_view text;
  util::Value value;
  bool is_value = false;
};

// Writes the header for caller and every item, then "\n", in one write
// (or hands the line to the thread's HeldLines).
void DebugPrintLine(std::span<const DebugItem> items, const std::source_location& caller);

// While it lives, the debug lines its thread prints are held and written
// together, in one write, as soon as `count` of them are held, and at the
// latest when it ends (also when an exception passes). A request prints its
// lines before the work they describe begins; holding them until the last
// one costs one write per request instead of one per line, and every line
// is still out before that work starts. A HeldLines made while another
// lives on the same thread holds nothing.
//
//   HeldLines held(2);  // the request line and the application's line
class HeldLines {
 public:
  explicit HeldLines(std::size_t count);
  ~HeldLines();
  HeldLines(const HeldLines&) = delete;
  HeldLines& operator=(const HeldLines&) = delete;

  // Drops the lines held so far: the work they describe will be done, and
  // its lines printed, again (a request moved from an event loop to a
  // worker).
  void Discard();

  // Where the next line goes when lines are held on this thread (it is
  // appended there, then Held called); nullptr when none are.
  static std::string* Holding();
  // Counts the line just appended to what Holding gave.
  static void Held();

 private:
  void Release();

  std::size_t left_;
  // The thread's buffer: its room is kept from one request to the next.
  std::string& lines_;
};

// DebugPrint(items...) as a statement; the caller's position is taken where
// it is written.
template <class... Items>
struct DebugPrint {
  explicit DebugPrint(const Items&... items,
                      std::source_location caller = std::source_location::current()) {
    const std::array<DebugItem, sizeof...(Items)> values{DebugItem(items)...};
    DebugPrintLine(values, caller);
  }
};
template <class... Items>
DebugPrint(const Items&...) -> DebugPrint<Items...>;

}  // namespace zel::diag
