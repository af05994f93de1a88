// Numbers read from JSON are the doubles nearest to their text, wherever the
// number stands: alone (the parser then hands it over in pieces) or inside
// a document.
#include "util/json_reader.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "util/text_form.hpp"

namespace zel::util {
namespace {

// The numbers text gives in each place a number can stand.
std::vector<double> ReadInEveryPlace(const std::string& text) {
  std::vector<double> read;
  const auto number = [&](const std::optional<Value>& value) {
    const double* found = value ? value->get_if<double>() : nullptr;
    EXPECT_NE(found, nullptr) << text;
    read.push_back(found != nullptr ? *found : 0.0);
  };
  number(ReadJSON(text));
  if (const auto array = ReadJSON("[" + text + "]"); array && array->get_if<Array>()) {
    number(array->get_if<Array>()->at(0));
  }
  // Followed by enough text that the parser takes its fast path.
  if (const auto object =
          ReadJSON(R"({"n": )" + text + R"(, "after": "................................"})");
      object && object->get_if<Dictionary>()) {
    number(object->get_if<Dictionary>()->at("n"));
  }
  EXPECT_EQ(read.size(), 3u) << text;
  return read;
}

std::uint64_t Bits(double value) {
  return std::bit_cast<std::uint64_t>(value);
}

// The digits after "2." of 2^-1075, half the smallest subnormal, exactly:
// "2." + digits + "e-324".
constexpr std::string_view kHalfSmallestSubnormalDigits =
    "47032822920623272088284396434110686182529901307162382212792841250337753635104375"
    "93264991818081799618989828234772285886546332835517796989819938739800539093906315"
    "03565951557022639229085839244910518443593180284993653615250031937045767824921936"
    "56236698636584807570015857692699037063119282795585513329278343384093519780155312"
    "46597263579574622766465272827220056374006485499977096599470454020828166226237857"
    "39345073633900796776193057750674017632467360096895134053553745851666113422376667"
    "86041621596804619144672918403005300575308490487653917113865916462395249126236538"
    "81879636239373280423891018672348497668235089863388587925628302755995657524455507"
    "25518931369083625477918694866799496832404970582102851318545139621383772282614543"
    "7693412532098591327667236328125";

TEST(ReadJSON, HardDecimalsAreTheNearestDouble) {
  const std::vector<std::string> cases = {
      "9.26099e-18",
      "1e23",
      "8.98846567431158e307",
      // The largest double, the text just below the midpoint to infinity,
      // and past it.
      "1.7976931348623157e308",
      "1.7976931348623158e308",
      "1.7976931348623159e308",
      "-1e400",
      // The smallest subnormal 2^-1074, texts around half of it, below it.
      "4.9406564584124654e-324",
      "5e-324",
      "3e-324",
      "2.4703282292062328e-324",
      "2.4703282292062327e-324",
      "1e-400",
      "-1e-400",
      // Around the smallest normal double.
      "2.2250738585072011e-308",
      "2.2250738585072012e-308",
      "2.2250738585072014e-308",
      "2.2250738585072009e-308",
      // Midpoints between neighbours: 1 + 2^-53 exactly (ties to even, 1),
      // and a hair either side of it.
      "1.00000000000000011102230246251565404236316680908203125",
      "1.00000000000000011102230246251565404236316680908203124",
      "1.00000000000000011102230246251565404236316680908203126",
      "9007199254740993.0",
      "9007199254740993",
      "9007199254740995",
      // Long mantissas and integers past 64 bits.
      "0.30000000000000000000000000000000000000001",
      "123456789012345678901234567890",
      "-123456789012345678901234567890e-40",
      "18446744073709551615",
      "18446744073709551616",
      "-9223372036854775808",
      "-9223372036854775809",
      "7.2057594037927933e16",
      "3.14159265358979323846264338327950288419716939937510582097494459",
      "0.000000000000000000000000000000000000000000000000000000000000000000000000001e75",
      // Exactly half the smallest subnormal: ties to even, zero; any hair
      // above goes up to 2^-1074.
      "2." + std::string(kHalfSmallestSubnormalDigits) + "e-324",
      "2." + std::string(kHalfSmallestSubnormalDigits) + "1e-324",
      "2." +
          std::string(
              kHalfSmallestSubnormalDigits.substr(0, kHalfSmallestSubnormalDigits.size() - 1)) +
          "4e-324",
      // Other spellings of exponents and signs.
      "1E+2",
      "0.1e1",
      "-0.0",
      "123e-2",
  };
  for (const std::string& text : cases) {
    // glibc's strtod rounds correctly and also says where doubles end.
    const double expected = std::strtod(text.c_str(), nullptr);
    double from_chars = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), from_chars);
    if (error == std::errc()) {
      EXPECT_EQ(Bits(from_chars), Bits(expected)) << text;
    }
    for (const double read : ReadInEveryPlace(text)) {
      EXPECT_EQ(Bits(read), Bits(expected)) << text << " read as " << FormatShortest(read);
    }
  }
  EXPECT_EQ(ToString(ReadJSON("9.26099e-18").value()), "0.00000000000000000926099");
  // "-0" is an integer, and integers read as they always have.
  EXPECT_EQ(Bits(*ReadJSON("-0")->get_if<double>()), Bits(0.0));
}

TEST(ReadJSON, RandomDoublesComeBackBitForBit) {
  std::mt19937_64 random(20240518);
  std::uniform_int_distribution<int> exponent(-30, 30);
  std::uniform_int_distribution<std::uint64_t> short_mantissa(1, 999999);
  std::string document = "[";
  std::vector<double> expected;
  for (int i = 0; i < 100000; ++i) {
    // Any finite double, by its shortest text.
    double value = std::bit_cast<double>(random());
    if (!std::isfinite(value)) value = std::bit_cast<double>(random() >> 2);
    char text[64];
    char* end = std::to_chars(text, text + sizeof text, value).ptr;
    // A short decimal, which the nearest double need not round-trip.
    std::string decimal =
        std::to_string(short_mantissa(random)) + "e" + std::to_string(exponent(random));
    double nearest = 0;
    std::from_chars(decimal.data(), decimal.data() + decimal.size(), nearest);
    for (const auto& [number, wanted] :
         {std::pair{std::string(text, end), value}, std::pair{decimal, nearest}}) {
      if (i % 10 == 0) {
        const std::optional<Value> alone = ReadJSON(number);
        ASSERT_TRUE(alone && alone->get_if<double>()) << number;
        ASSERT_EQ(Bits(*alone->get_if<double>()), Bits(wanted)) << number;
      }
      document += number + ",";
      expected.push_back(wanted);
    }
  }
  document.back() = ']';
  const std::optional<Value> read = ReadJSON(document);
  ASSERT_TRUE(read && read->get_if<Array>());
  const Array& numbers = *read->get_if<Array>();
  ASSERT_EQ(numbers.size(), expected.size());
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    ASSERT_EQ(Bits(*numbers[i].get_if<double>()), Bits(expected[i])) << FormatShortest(expected[i]);
  }
}

}  // namespace
}  // namespace zel::util
