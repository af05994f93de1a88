// ASCII character classes and case, on bytes. The markup, the protocols and
// the configuration keys this system reads define their letters, digits
// and blanks as ASCII bytes, whatever the process's locale: std::isalpha,
// std::tolower and their kin follow the locale (and are undefined for a
// negative char), so they are not used; a byte past ASCII is never a
// letter, a digit or a blank here.
//
//   IsASCIILetter('Q') && !IsASCIILetter('\xC3')
//   ToASCIILower('Q') == 'q'
//   ASCIILowerCase("GET") == "get"
//
// Pure functions, safe on any thread.
#pragma once

#include <string>
#include <string_view>

namespace zel::util {

constexpr bool IsASCII(char c) {
  return static_cast<unsigned char>(c) < 0x80;
}

constexpr bool IsASCIIDigit(char c) {
  return c >= '0' && c <= '9';
}

constexpr bool IsASCIIUpper(char c) {
  return c >= 'A' && c <= 'Z';
}

constexpr bool IsASCIILower(char c) {
  return c >= 'a' && c <= 'z';
}

constexpr bool IsASCIIHexDigit(char c) {
  return IsASCIIDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

constexpr bool IsASCIILetter(char c) {
  return IsASCIIUpper(c) || IsASCIILower(c);
}

constexpr bool IsASCIIAlphanumeric(char c) {
  return IsASCIILetter(c) || IsASCIIDigit(c);
}

// A space or a tab: what separates words on a line.
constexpr bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// "\r" or "\n", which end lines alone or as "\r\n".
constexpr bool IsLineBreak(char c) {
  return c == '\r' || c == '\n';
}

// What the C library calls white space: a blank, a line break, "\v" or
// "\f".
constexpr bool IsASCIISpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// A blank or a line break: the white space that trimming and JSON skip.
constexpr bool IsBlankOrLineBreak(char c) {
  return c == ' ' || c == '\r' || c == '\t' || c == '\n';
}

constexpr char ToASCIILower(char c) {
  return IsASCIIUpper(c) ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr char ToASCIIUpper(char c) {
  return IsASCIILower(c) ? static_cast<char>(c - 'a' + 'A') : c;
}

// text with its ASCII upper-case letters in lower case; every other byte
// as it is.
inline std::string ASCIILowerCase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = ToASCIILower(c);
  return lower;
}

}  // namespace zel::util
