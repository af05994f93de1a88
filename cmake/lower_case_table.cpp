// Writes the Unicode simple lower-case mapping as a C++ table, from the
// system's ICU at build time: the converter and the server then lower text
// without linking ICU, and the table follows ICU's Unicode version whenever
// the project is built again.
//
//   lower_case_table <output>
//
// The output holds kLowerCaseTable, the code points whose lower case differs
// from themselves, in ascending order, each with its lower case.
#include <unicode/uchar.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output>\n", argv[0]);
    return 2;
  }
  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  std::fprintf(out, "// Written by cmake/lower_case_table.cpp from ICU %s (Unicode %s).\n",
               U_ICU_VERSION, U_UNICODE_VERSION);
  std::fprintf(out, "constexpr LowerCasePair kLowerCaseTable[] = {\n");
  for (UChar32 code = 0; code <= 0x10FFFF; ++code) {
    const UChar32 lower = u_tolower(code);
    if (lower != code) std::fprintf(out, "    {0x%X, 0x%X},\n", code, lower);
  }
  std::fprintf(out, "};\n");
  return std::fclose(out) == 0 ? 0 : 1;
}
