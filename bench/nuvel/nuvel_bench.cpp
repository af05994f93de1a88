// Converter throughput on realistic documents of three sizes, and the cost
// of inputs built to make a pattern engine work hard. Run a release build:
//
//   build/bench/nuvel/nuvel_bench --benchmark_counters_tabular=true
//
// Each result reports bytes_per_second; the cost per byte of the 2 MB
// document should stay close to that of the 20 KB one, and the pathological
// inputs (pathological.cpp) stay linear: bench/nuvel/linearity.sh counts
// their instructions at 100 KB and 1 MB. The SameContent
// benchmarks convert one content written in Nuvel and in CommonMark, with
// this converter and, when the build found them, with cmark's and md4c's
// libraries (bench/nuvel/run.sh prints them side by side).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "nuvel/nuvel.hpp"
#include "pathological.hpp"
#include "same_content.hpp"

#ifdef ZEL_BENCH_CMARK
#include <cmark.h>
#endif
#ifdef ZEL_BENCH_MD4C
#include <md4c-html.h>
#endif

namespace {

using zel::nuvel::NVL;

// 20 KB, 200 KB and 2 MB: the sizes each document benchmark runs at.
void ThreeSizes(benchmark::internal::Benchmark* family) {
  family->Arg(20'000)->Arg(200'000)->Arg(2'000'000)->Unit(benchmark::kMillisecond);
}

const zel::nuvel::Nuvel& Converter() {
  static const zel::nuvel::Nuvel nuvel = zel::nuvel::NewNuvel();
  return nuvel;
}

// One section of a documentation page, varied by its number.
std::string Section(int n) {
  const std::string i = std::to_string(n);
  std::string s;
  s += "## Section " + i + ": getting **started** with part " + i + "\n\n";
  s += "This paragraph explains *how* the feature number " + i +
       " works, with **bold words**, __underlined text__, ~~old advice~~ and ``inline code``. "
       "See [the guide](/docs/guide-" +
       i + " \"Guide " + i + "\") or https://example.org/page/" + i +
       " for more, or write to help" + i +
       "@example.org.\nA second line keeps the paragraph going with a [[#0af]] sample and a "
       "[x] done box.\n\n";
  s += "- first item with **emphasis**\n- second item\n  + nested item " + i +
       "\n  + another nested [link](/x y)\n    - deeper item\n- third item (x) chosen\n\n";
  s += "1. step one\n2. step two with ``code``\n3. step three\n\n";
  s += "Plain text paragraph " + i +
       " without marks, long enough to look like prose that a writer would put in a page of "
       "documentation, spanning a few lines of text.\nIt goes on here and ends here.\n\n";
  s += "=== Summary " + i + " ===\n\n";
  s += "A closing remark with an escaped \\*star\\* and [[!**kept as is**]] text, {v} ticked.\n\n";
  return s;
}

std::string RealisticDocument(std::size_t size) {
  std::string document = "```nvl-options\ntitle = Benchmark\nlanguage = en\n```\n";
  document += "<header>Outside the block</header>\n```nvl\n";
  for (int n = 0; document.size() < size; ++n) document += Section(n);
  document += "```\n<footer>end</footer>\n";
  return document;
}

void Convert(benchmark::State& state, const std::string& document) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(Converter().Process(document, NVL.HTML, "bench.md"));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(document.size()));
}

void BM_Realistic(benchmark::State& state) {
  static std::string documents[3];
  const auto size = static_cast<std::size_t>(state.range(0));
  std::string& document = documents[size < 100'000 ? 0 : size < 1'000'000 ? 1 : 2];
  if (document.empty()) document = RealisticDocument(size);
  Convert(state, document);
}
BENCHMARK(BM_Realistic)->Apply(ThreeSizes);

// The same content in both markups; each side counts its own text's bytes.
void BM_SameContentNuvel(benchmark::State& state) {
  const std::string document =
      zel::bench::MakeSameContent(static_cast<std::size_t>(state.range(0))).nuvel;
  state.counters["document_bytes"] = static_cast<double>(document.size());
  Convert(state, document);
}
BENCHMARK(BM_SameContentNuvel)->Apply(ThreeSizes);

// Runs to_html on the CommonMark text of the same content; false from it
// fails the run, which would look fast if it stopped early and counted.
template <typename ToHTML>
void ConvertCommonMark(benchmark::State& state, ToHTML to_html) {
  const std::string document =
      zel::bench::MakeSameContent(static_cast<std::size_t>(state.range(0))).commonmark;
  state.counters["document_bytes"] = static_cast<double>(document.size());
  for (auto _ : state) {
    if (!to_html(document)) {
      state.SkipWithError("the conversion failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(document.size()));
}

#ifdef ZEL_BENCH_CMARK
void BM_SameContentCmark(benchmark::State& state) {
  ConvertCommonMark(state, [](const std::string& document) {
    const std::unique_ptr<char, decltype(&std::free)> html(
        cmark_markdown_to_html(document.data(), document.size(), CMARK_OPT_DEFAULT), &std::free);
    benchmark::DoNotOptimize(html.get());
    return html != nullptr;
  });
}
BENCHMARK(BM_SameContentCmark)->Apply(ThreeSizes);
#endif

#ifdef ZEL_BENCH_MD4C
void AppendHTML(const MD_CHAR* text, MD_SIZE size, void* html) {
  static_cast<std::string*>(html)->append(text, size);
}

// Plain CommonMark with no extension, as cmark gets it: the pipe tables stay
// paragraphs of text for both, and on this content the two outputs differ
// only in line breaks. Renderer flags 0: entities decoded, HTML rather than
// XHTML forms, as cmark writes them.
void BM_SameContentMd4c(benchmark::State& state) {
  ConvertCommonMark(state, [](const std::string& document) {
    std::string html;
    const int failed = md_html(document.data(), static_cast<MD_SIZE>(document.size()), AppendHTML,
                               &html, MD_DIALECT_COMMONMARK, 0);
    benchmark::DoNotOptimize(html.data());
    return failed == 0;
  });
}
BENCHMARK(BM_SameContentMd4c)->Apply(ThreeSizes);
#endif

// A folder with the files that block documents include, removed at exit.
const std::filesystem::path& IncludeFolder() {
  struct Folder {
    std::filesystem::path path = std::filesystem::temp_directory_path() / "nuvel-bench-includes";
    Folder() {
      std::filesystem::create_directories(path / "parts");
      std::ofstream(path / "parts/note.md") << "Included **note** with a [x] box.\n";
    }
    ~Folder() {
      std::error_code error;
      std::filesystem::remove_all(path, error);
    }
  };
  static const Folder folder;
  return folder.path;
}

// One section using the block constructs: tables, quotes, code, code
// documentation, includes, media and presentation links.
std::string BlockSection(int n) {
  const std::string i = std::to_string(n);
  std::string s;
  s += "[|class=\"grid\"\n|=Name|Kind|Size\n|item " + i + "|**disk**|" + i +
       "\n|cloud||\"remote, over\ntwo lines\"\n|_Total||" + i + "\n|]\n\n";
  s += "> [!! Careful] Writes to store " + i + " are *not* atomic.\nPlan for failures.\n\n";
  s += "> [!@Ann Maintainer] Checked for part " + i + ".\n\n";
  s += "```Python\ndef put(store, item):\n    store.items.append(item)  # " + i +
       " < 2 && x\n```\n\n";
  s += "<code-sample-block class=\"samples\">\n```js\nstore.put(" + i +
       ");\n```\n` ` `sh\ncurl -X PUT /items/" + i + "\n` ` `\n</code-sample-block>\n\n";
  s += "[[@[bool] Store.put" + i +
       "(!Item item, ?Map<string, List<int>> tags = {}, string note = \"a, b\")]]\n\n";
  s += "[[include parts/note.md]]\n\n";
  s += "See ((!image \"shelf" + i + ".png shelf@2x.png\" \"Shelf " + i +
       "\")), ((!video https://youtu.be/" + i + ")) and ((!sound a" + i + ".ogg)).\n\n";
  s += "[[\"\"\"\nAnn " + i +
       "\n  *https://cdn.example.org/ann.png\n  https://www.example.org/ann/\nBob\n  "
       "*bob.png\n\"\"\"]]\n\n";
  return s;
}

void BM_Blocks(benchmark::State& state) {
  static std::string documents[3];
  const auto size = static_cast<std::size_t>(state.range(0));
  std::string& document = documents[size < 100'000 ? 0 : size < 1'000'000 ? 1 : 2];
  if (document.empty()) {
    document = "'''nvl\n";
    for (int n = 0; document.size() < size; ++n) document += BlockSection(n);
    document += "'''\n";
  }
  const std::string page = (IncludeFolder() / "page.n.md").string();
  for (auto _ : state) {
    benchmark::DoNotOptimize(Converter().Process(document, NVL.HTML, page));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(document.size()));
}
BENCHMARK(BM_Blocks)->Apply(ThreeSizes);

// A megabyte of each pathological input, each named Pathological/NAME.
void RegisterPathological() {
  constexpr std::size_t kMegabyte = 1 << 20;
  for (const zel::bench::Pathological& input : zel::bench::PathologicalInputs()) {
    benchmark::RegisterBenchmark(("Pathological/" + std::string(input.name)).c_str(),
                                 [input](benchmark::State& state) {
                                   Convert(state,
                                           zel::bench::PathologicalDocument(input, kMegabyte));
                                 })
        ->Unit(benchmark::kMillisecond);
  }
}

}  // namespace

int main(int argc, char** argv) {
  RegisterPathological();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
