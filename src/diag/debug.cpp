#include "diag/debug.hpp"

#include <unistd.h>

#include <boost/stacktrace.hpp>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <typeinfo>

#include "util/text_form.hpp"

namespace zel::diag {

namespace {

// Kept out of line so that it is always the innermost frame of the dump and
// the skip counts of GetTraceStack stay exact.
[[gnu::noinline]] boost::stacktrace::stacktrace StackDump() {
  return boost::stacktrace::stacktrace();
}

void WriteAll(const std::string& line) {
  const char* data = line.data();
  std::size_t left = line.size();
  while (left > 0) {
    const ssize_t written = ::write(STDERR_FILENO, data, left);
    if (written <= 0) return;  // a failed write to standard error goes unnoticed
    data += written;
    left -= static_cast<std::size_t>(written);
  }
}

// The HeldLines of each thread. Only the outermost one holds, so lines
// are always written in the order they were printed.
thread_local HeldLines* held_lines = nullptr;

// The lines a thread holds, kept between requests so that a request's lines
// are built where they are written from, without a buffer of their own.
// Room beyond this is given back after a write.
constexpr std::size_t kKeptRoom = 16 * 1024;
thread_local std::string held_text;

}  // namespace

HeldLines::HeldLines(std::size_t count) : left_(held_lines ? 0 : count), lines_(held_text) {
  if (left_ > 0) {
    held_lines = this;
    lines_.clear();
  }
}

HeldLines::~HeldLines() {
  Release();
}

void HeldLines::Release() {
  if (held_lines != this) return;
  held_lines = nullptr;
  left_ = 0;
  if (!lines_.empty()) WriteAll(lines_);
  lines_.clear();
  if (lines_.capacity() > kKeptRoom) lines_.shrink_to_fit();
}

void HeldLines::Discard() {
  if (held_lines == this) lines_.clear();
}

std::string* HeldLines::Holding() {
  return held_lines ? &held_lines->lines_ : nullptr;
}

void HeldLines::Held() {
  if (--held_lines->left_ == 0) held_lines->Release();
}

DebugStackLineModel NewDebugStackLineModel(std::int64_t line, std::string method,
                                           std::string file) {
  return DebugStackLineModel{line, std::move(method), std::move(file)};
}

DebugStackLineModel NewDebugStackLineFromMatch(const util::PatternMatch& match) {
  const auto group = [&match](std::size_t i) -> std::string {
    return i < match.Groups.size() ? match.Groups[i] : std::string();
  };
  const std::string digits = group(4);
  std::int64_t line = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), line);
  if (error != std::errc() || end != digits.data() + digits.size()) line = 0;
  return NewDebugStackLineModel(line, group(1), group(3));
}

[[gnu::noinline]] std::vector<DebugStackLineModel> GetTraceStack(int skip) {
  const boost::stacktrace::stacktrace dump = StackDump();
  // The dump starts with StackDump and GetTraceStack themselves.
  const std::size_t first = static_cast<std::size_t>(std::max(skip, 0)) + 2;
  std::vector<DebugStackLineModel> frames;
  for (std::size_t i = first; i < dump.size(); ++i) {
    const boost::stacktrace::frame& frame = dump[i];
    frames.push_back(NewDebugStackLineModel(static_cast<std::int64_t>(frame.source_line()),
                                            frame.name(), frame.source_file()));
  }
  return frames;
}

std::string DebugFormatFloat(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
  char buffer[64];
  buffer[0] = '+';
  const std::to_chars_result written =
      std::to_chars(buffer + 1, buffer + sizeof buffer, value, std::chars_format::scientific, 6);
  // A negative number brings its own sign.
  std::string text =
      std::signbit(value) ? std::string(buffer + 1, written.ptr) : std::string(buffer, written.ptr);
  // The exponent always has three digits: "e+00" becomes "e+000".
  const std::size_t e = text.find('e');
  const std::size_t digits = text.size() - (e + 2);
  if (digits < 3) text.insert(e + 2, 3 - digits, '0');
  return text;
}

std::string DebugPrintJSON(const util::Value& item) {
  if (auto json = util::WriteJSON(item)) return *json;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "(%p,%p)", static_cast<const void*>(&typeid(item)),
                static_cast<const void*>(&item));
  return buffer;
}

std::string DebugPrintPointer(const util::Reference& value) {
  if (!value.target) return "*nil";
  switch (value.target->kind()) {
    case util::Kind::String:
    case util::Kind::Integer:
    case util::Kind::Number:
    case util::Kind::Float32:
      return "*" + DebugPrintItem(*value.target);
    default:
      return DebugPrintJSON(util::Value(value));
  }
}

std::string DebugPrintItem(const util::Value& item) {
  switch (item.kind()) {
    case util::Kind::Null:
      return "nil";
    case util::Kind::String:
      return *item.get_if<std::string>();
    case util::Kind::Boolean:
      return *item.get_if<bool>() ? "true" : "false";
    case util::Kind::Integer:
      return std::to_string(*item.get_if<std::int64_t>());
    case util::Kind::Number:
      return DebugFormatFloat(*item.get_if<double>());
    case util::Kind::Float32:
      return DebugFormatFloat(*item.get_if<float>());
    case util::Kind::Reference:
      return DebugPrintPointer(*item.get_if<util::Reference>());
    default:
      return DebugPrintJSON(item);
  }
}

namespace {

void AppendLine(std::string& line, std::span<const DebugItem> items,
                const std::source_location& caller) {
  line += ">[DEV]>[";
  char digits[16];
  line.append(digits, std::to_chars(digits, digits + sizeof digits, caller.line()).ptr);
  line += ']';
  line += caller.file_name();
  line += '(';
  line += caller.function_name();
  line += "): ";
  for (const DebugItem& item : items) {
    if (!item.is_value) {
      line += item.text;
    } else if (const std::string* text = item.value.get_if<std::string>()) {
      line += *text;
    } else {
      line += DebugPrintItem(item.value);
    }
  }
  line += '\n';
}

}  // namespace

void DebugPrintLine(std::span<const DebugItem> items, const std::source_location& caller) {
  // Every request prints lines: each is built where it is written from, the
  // held lines when there are, and text items are appended where they are.
  std::string own;
  std::string* held = HeldLines::Holding();
  std::string& line = held ? *held : own;
  const std::size_t start = line.size();
  try {
    AppendLine(line, items, caller);
  } catch (...) {
    line.resize(start);  // no part of a line is ever written
    throw;
  }
  if (held) {
    HeldLines::Held();
  } else {
    WriteAll(line);
  }
}

}  // namespace zel::diag
