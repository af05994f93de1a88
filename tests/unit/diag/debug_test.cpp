/*
 * Checks the diagnostic printer and the stack reader. DebugPrintItem renders each kind of Value as
 * text. DebugPrint writes one stderr line headed by the caller's line, file and function.
 * HeldLines keeps a thread's lines back until the expected count arrives or the holder ends.
 * GetTraceStack and NewDebugStackLineFromMatch turn stack frames into method, file and line.
 * Output is captured with gtest's stderr helpers, so each check reads only what was written
 * between capture and read.
 */
#include "diag/debug.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <thread>

namespace zel::diag {
namespace {

using util::Array;
using util::Value;

TEST(DebugPrint, ItemForms) {
  const std::vector<std::pair<Value, std::string>> cases = {
      {Value(), "nil"},
      {Value(""), ""},
      {Value(false), "false"},
      {Value(std::int64_t{80}), "80"},
      {Value(2.0), "+2.000000e+000"},
      {Value(3.5), "+3.500000e+000"},
      {Value(-0.00125), "-1.250000e-003"},
      {Value(0.0), "+0.000000e+000"},
      {Value(-0.0), "-0.000000e+000"},
      {Value(1.23456789e300), "+1.234568e+300"},
      {Value(0.5f), "+5.000000e-001"},
      {Value(std::numeric_limits<double>::quiet_NaN()), "NaN"},
      {Value(-std::numeric_limits<double>::infinity()), "-Inf"},
      {Value(util::MakeReference(Value(std::int64_t{7}))), "*7"},
      {Value(util::MakeReference("s")), "*s"},
      {Value(util::MakeReference(Value(1.0))), "*+1.000000e+000"},
      {Value(util::Reference{}), "*nil"},
      {Value(util::MakeReference(Value(true))), "true"},
      {Value(util::Strings{"a", "b"}), R"(["a","b"])"},
      {Value(util::Dictionary{{"b", "<&>"}, {"a", 1.0}}), R"({"a":1,"b":"\u003c\u0026\u003e"})"},
  };
  for (const auto& [item, expected] : cases) EXPECT_EQ(DebugPrintItem(item), expected);
  // A function has no printable value, so only the start of its address form is checked.
  EXPECT_TRUE(DebugPrintItem(Value::FromFunction([] {})).starts_with("(0x"));
}

TEST(DebugPrint, OneLineHeadedByTheCaller) {
  testing::internal::CaptureStderr();
  // __LINE__ + 1 names the next line, where DebugPrint is called, so the header must carry the
  // caller's line rather than one inside DebugPrint.
  const int line = __LINE__ + 1;
  DebugPrint("get:", 80, Array{1.0, "a"}, nullptr, util::MakeReference(Value(7)));
  DebugPrint();
  DebugPrint(nullptr, "", false);
  const std::string output = testing::internal::GetCapturedStderr();
  // The header is followed by the function name and then "): ", after which the arguments are
  // joined with no separator.
  const std::string header = ">[DEV]>[" + std::to_string(line) + "]" + __FILE__ + "(";
  ASSERT_TRUE(output.starts_with(header)) << output;
  EXPECT_NE(output.find("DebugPrint_OneLineHeadedByTheCaller"), std::string::npos);
  // The Array prints as JSON, nullptr as nil and the reference to 7 as *7, all run together after
  // "get:".
  EXPECT_NE(output.find("): get:80[1,\"a\"]nil*7\n"), std::string::npos) << output;
  // A call with no arguments still writes a headed line with nothing after ": ".
  EXPECT_NE(output.find("): \n"), std::string::npos);
  EXPECT_TRUE(output.ends_with("): nilfalse\n")) << output;
}

TEST(HeldLines, WrittenTogetherOnceAllHaveCome) {
  // Captures only what the given callable writes, so each check sees just the lines released by
  // that one step.
  const auto printed = [](const auto& print) {
    testing::internal::CaptureStderr();
    print();
    return testing::internal::GetCapturedStderr();
  };
  {
    // This holder expects two lines from this thread, so the first line is held and nothing is
    // written yet.
    HeldLines held(2);
    EXPECT_EQ(printed([] { DebugPrint("one"); }), "");
    // Another thread's lines are its own.
    EXPECT_TRUE(
        printed([] { std::thread([] { DebugPrint("other"); }).join(); }).ends_with("): other\n"));
    {
      HeldLines inner(5);  // holds nothing: the outer one keeps the order
      const std::string both = printed([] { DebugPrint("two"); });
      // "two" completes the outer count of two, so both lines are released together in the order
      // they were printed.
      EXPECT_LT(both.find("): one\n"), both.find("): two\n")) << both;
      EXPECT_TRUE(both.ends_with("): two\n")) << both;
    }
    // Once the count is reached, later lines pass straight through while the holder is still
    // alive.
    EXPECT_TRUE(printed([] { DebugPrint("three"); }).ends_with("): three\n"));
  }
  // Fewer lines than expected are written when the holder ends, also when an
  // exception passes.
  EXPECT_TRUE(printed([] {
                try {
                  // Destroying the holder during unwinding writes the one line it held, although
                  // three were expected.
                  HeldLines held(3);
                  DebugPrint("alone");
                  throw std::runtime_error("stop");
                } catch (const std::runtime_error&) {
                }
              }).ends_with("): alone\n"));
  // After the holder is gone, printing is immediate again, so no holding state outlives its scope.
  EXPECT_TRUE(printed([] { DebugPrint("after"); }).ends_with("): after\n"));
}

// noinline keeps Inner and Outer as real frames, so the stack read by GetTraceStack holds them in
// a known order.
[[gnu::noinline]] std::vector<DebugStackLineModel> Inner(int skip) {
  auto frames = GetTraceStack(skip);
  asm volatile("");  // keeps the call from becoming a tail call
  return frames;
}

[[gnu::noinline]] std::vector<DebugStackLineModel> Outer(int skip) {
  auto frames = Inner(skip);
  asm volatile("");
  return frames;
}

TEST(GetTraceStack, SkipCountsStartAboveTheCaller) {
  // With skip 0 the first frame is Inner, the direct caller of GetTraceStack, and the next one is
  // Outer.
  const auto own = Outer(0);
  ASSERT_GE(own.size(), 2u);
  EXPECT_NE(own[0].Method.find("Inner"), std::string::npos) << own[0].Method;
  EXPECT_NE(own[1].Method.find("Outer"), std::string::npos) << own[1].Method;
  EXPECT_TRUE(own[0].File.ends_with("debug_test.cpp")) << own[0].File;
  EXPECT_GT(own[0].Line, 0);
  // Each skip drops one more frame, so skip 1 starts at Outer.
  const auto above = Outer(1);
  ASSERT_FALSE(above.empty());
  EXPECT_NE(above[0].Method.find("Outer"), std::string::npos);
}

TEST(GetTraceStack, FramesFromTheDumpPattern) {
  // Only the first frame is expected to match. The goroutine header, the name containing a space
  // and the line number written as x9 give no frame.
  const std::string dump =
      "goroutine 1 [running]:\nmain.(*T).Run(0x1)\n\t/src/a.go:42 +0x1d\n"
      "weird name(x)\n\t/src/b.go:7\nmain.main()\n\t/src/c.go:x9\n";
  std::vector<DebugStackLineModel> frames;
  // Replace calls the callback once per match. The callback stores a frame and returns an empty
  // replacement, and the replaced text is not used.
  util::Patterns.Replace(dump, util::Patterns.RE_TRACE_STACK,
                         [&frames](const util::PatternMatch& match) {
                           frames.push_back(NewDebugStackLineFromMatch(match));
                           return std::string();
                         });
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].Method, "main.(*T).Run");
  EXPECT_EQ(frames[0].File, "/src/a.go");
  // The +0x1d after the line number does not become part of the line.
  EXPECT_EQ(frames[0].Line, 42);
}

}  // namespace
}  // namespace zel::diag
