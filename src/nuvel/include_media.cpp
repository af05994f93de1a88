/*
 * Resolves and reads the files that include marks name, and writes the HTML of include and media
 * marks. ModuleInclude joins the mark's relative path to the including file's directory. It then
 * checks that path against the conversion's chain of open includes, its per-page counts and its
 * byte budget. It loads the file through LoadFileUpTo and converts it by its extension while an
 * IncludeChain keeps its key on the chain. ModuleMedia splits the mark's sources and writes either
 * a lazy image from BuildHTMLImage, a video or audio element, or a labelled placeholder for a
 * hosted player, and neither module writes anything outside HTML conversions.
 */
#include "nuvel/include_media.hpp"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <system_error>

#include "nuvel/choices.hpp"
#include "nuvel/constants.hpp"
#include "nuvel/nuvel.hpp"
#include "nuvel/text_pieces.hpp"
#include "nuvel/utf8.hpp"
#include "platform/file_system.hpp"

namespace zel::nuvel {

namespace {

namespace fs = std::filesystem;

fs::path AsPath(std::string_view path) {
  return fs::path(std::string(path));
}

// The name under which a file stands in the chain of includes, the same
// however the include wrote it.
std::string IncludeKey(const fs::path& file) {
  // weakly_canonical resolves dots and links in the existing part of the path, so two spellings of
  // one file give one key; when it fails, the absolute, lexically normalised path stands in.
  std::error_code error;
  fs::path key = fs::weakly_canonical(file, error);
  if (error) key = fs::absolute(file, error).lexically_normal();
  return key.string();
}

// Keeps a file in the chain of includes while its content converts.
class IncludeChain {
 public:
  // Pushes on construction and pops on destruction, so the key leaves the chain on every exit from
  // the converting scope, an exception included; copying is deleted so that one push is popped
  // exactly once.
  IncludeChain(util::Strings& chain, std::string key) : chain_(chain) {
    chain_.push_back(std::move(key));
  }
  ~IncludeChain() { chain_.pop_back(); }
  IncludeChain(const IncludeChain&) = delete;
  IncludeChain& operator=(const IncludeChain&) = delete;

 private:
  util::Strings& chain_;
};

bool Holds(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

}  // namespace

std::string GetDirectory(std::string_view path) {
  std::error_code error;
  // The empty test keeps "" from reaching the file system. Otherwise the text up to the last slash
  // is normalised and its trailing slashes dropped, all but a lone "/": "site/docs/page.n.md"
  // gives "site/docs/" and then "site/docs", and "/a" gives "/".
  if (!path.empty() && fs::is_directory(AsPath(path), error)) return std::string(path);
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  std::string directory = AsPath(path.substr(0, slash + 1)).lexically_normal().string();
  while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
  return directory.empty() ? "." : directory;
}

std::string LoadFile(std::string_view path) {
  // value_or turns any none into "", so a caller cannot tell a failed or oversized read from an
  // empty file.
  return LoadFileUpTo(path, std::string::npos).value_or("");
}

std::optional<std::string> LoadFileUpTo(std::string_view path, std::size_t max_bytes) {
  if (path.empty()) return "";
  // Regular files only (a pipe would wait for a writer forever, a device
  // such as /dev/zero never ends), read to the size they had when opened:
  // a file past the bound is never read whole.
  int error = 0;
  std::optional<platform::FileContent> file = platform::ReadFileContent(path, &error, max_bytes);
  // EFBIG marks a file past max_bytes and gives none; any other failure gives "", so an include of
  // it stays empty.
  if (!file) return error == EFBIG ? std::nullopt : std::optional<std::string>("");
  // A file that shows no size (as in /proc) is read to its end.
  if (file->content.size() > max_bytes) return std::nullopt;
  return std::move(file->content);
}

bool PathExists(std::string_view path) {
  std::error_code error;
  const fs::file_status status = fs::status(AsPath(path), error);
  // Any status error reads as absent.
  return !error && fs::exists(status);
}

std::string BuildHTMLImage(const std::vector<std::string>& links, std::string_view type,
                           std::string_view title) {
  // The title fills both title and alt of every picture, the no-script ones and the placeholder
  // alike.
  const std::string titled =
      title.empty() ? ""
                    : " title=\"" + std::string(title) + "\" alt=\"" + std::string(title) + "\"";
  std::string html = "<span class=\"nvl-media emd-image\" data-type=\"" + std::string(type) +
                     "\" data-status=\"unprocessed\"><noscript>";
  for (const std::string& link : links) html += "<img src=\"" + link + "\"" + titled + " />";
  // The placeholder carries all sources as Base64 of their JSON array, with data-i at the first;
  // links {"a.png", "b.png"} also give two img elements in the no-script part.
  const std::string sources = Base64Encode(JSONEncode(util::Value(util::Strings(links))));
  html += "</noscript><img src=\"/images/Nuvel.png\"" + titled + " data-sources=\"" + sources +
          "\" data-i=\"0\" /><span class=\"image\"></span>";
  if (!title.empty()) html += "<span class=\"text\">" + std::string(title) + "</span>";
  html += "</span>";
  return html;
}

std::string Nuvel::ModuleInclude(Conversion& conversion, const PatternMatch& matches, int language,
                                 std::string_view path) const {
  if ((language & NVL.HTML) == 0) return "";
  const std::string relative(matches.Groups[1]);
  // The relative path is taken from the including file's directory: "img/a.md" included from
  // "site/docs/page.n.md" becomes "site/docs/img/a.md".
  const std::string new_path = GetDirectory(path) + "/" + relative;
  const PatternMatch extension = Patterns.Match(new_path, Patterns.RE_EXTENSION);
  const std::string_view part_a = extension.Ok ? extension.Groups[1] : "";
  const std::string_view part_b = extension.Ok ? extension.Groups[2] : "";
  const std::string directory = GetDirectory(new_path);

  // The page itself heads the chain, so that an include coming back to it
  // stops too ("" when the page is no file: nothing then equals it).
  util::Strings& chain = conversion.includes;
  std::error_code error;
  // An empty chain means the include comes from the page itself; only that call seeds the chain
  // and clears it afterwards.
  const bool outermost = chain.empty();
  if (outermost) {
    chain.push_back(fs::is_regular_file(AsPath(path), error) ? IncludeKey(AsPath(path)) : "");
  }
  // Every path named is listed once in files, whether it is later blocked, refused or missing.
  if (std::find(conversion.files.begin(), conversion.files.end(), new_path) ==
      conversion.files.end()) {
    conversion.files.push_back(new_path);
  }
  std::string key = IncludeKey(AsPath(new_path));
  // The page's own entry counts toward the depth, the key test stops a file that includes itself
  // directly or through others, and includes_read caps the loads of the whole page.
  const bool blocked = chain.size() > NVL_CHOICES.max_include_depth ||
                       std::find(chain.begin(), chain.end(), key) != chain.end() ||
                       conversion.includes_read >= NVL_CHOICES.max_includes_per_page;
  const bool refused = conversion.refuses && conversion.refuses(new_path);
  std::string content;
  if (!blocked && !refused) {
    // The count rises before loading, so a failed or oversized load still uses one of the page's
    // includes.
    ++conversion.includes_read;
    // included_bytes never passes the page bound, since LoadFileUpTo refuses anything larger than
    // room, so this subtraction cannot wrap.
    const std::size_t room = NVL_CHOICES.max_included_bytes_per_page - conversion.included_bytes;
    std::optional<std::string> loaded = LoadFileUpTo(new_path, room);
    if (loaded) {
      conversion.included_bytes += loaded->size();
      // An included file enters the page as the page's own text does.
      std::optional<std::string> valid = ToValidUTF8(*loaded);
      // Takes the repaired text when ToValidUTF8 returns one, the loaded text otherwise.
      content = std::move(valid ? *valid : *loaded);
    }
  }
  // Empty content, whether blocked, refused, missing or an empty file, is not converted and never
  // enters the chain.
  if (!content.empty()) {
    IncludeChain including(chain, std::move(key));
    // Only extension groups joining to "n.md" convert as a full page, plain "md" as raw analysed
    // text, and any other extension is inserted as loaded; both conversions resolve from the
    // included file's directory.
    if (std::string(part_a) + "." + std::string(part_b) == "n.md") {
      content = Process(conversion, content, language, directory).html;
    } else if (part_b == "md") {
      content = Analyse(conversion, content, language, NVL.RAW, directory);
    }
  }
  // Dropping the page's head entry lets the next include from the page seed the chain afresh.
  if (outermost) chain.clear();

  // The flag reports a path that exists and was not refused, so a blocked include still says
  // "true" but has no content.
  const std::string included = !refused && PathExists(new_path) ? "true" : "false";
  return "<section data-path=\"" + relative + "\" data-include=\"" + included +
         "\"><div class=\"link\"><a href=\"" + relative + "\" target=\"_self\" title=\"" +
         relative + "\">" + relative + "</a></div>" + content + "</section>";
}

std::string Nuvel::ModuleMedia(Conversion&, const PatternMatch& matches, int language,
                               std::string_view) const {
  if ((language & NVL.HTML) == 0) return "";
  // Sources are the white-space separated list from whichever source group took part; the title is
  // the first written of its three groups, trimmed.
  const std::string kind = LowerCase(matches.Groups[1]);
  std::vector<std::string> sources;
  for (const std::string_view source :
       SplitAt(matches.GetByGroup({3, 5, 7}, ""), Patterns.RE_WHITE_SPACES)) {
    sources.emplace_back(source);
  }
  const std::string title = Trim(matches.GetByGroup({10, 12, 14}, ""));
  if (kind == "image" || kind == "picture" || kind == "icon") {
    return BuildHTMLImage(sources, kind, title);
  }
  // Video and audio use the first source; only a plain video also reads a second one, as its
  // poster.
  const std::string_view first = sources.front();
  if (kind == "video") {
    std::string type = "video";
    // A host found anywhere in the first source selects a hosted player, which gets only a
    // labelled placeholder and no media element.
    if (Holds(first, NVL_CHOICES.youtube_host) || Holds(first, NVL_CHOICES.youtube_short_host)) {
      type = "youtube";
    } else if (Holds(first, NVL_CHOICES.vimeo_host)) {
      type = "vimeo";
    }
    std::string html = "<span class=\"nvl-media nvl-video\" data-type=\"" + type +
                       "\" data-status=\"unprocessed\"><noscript></noscript>";
    if (type == "vimeo") return html + "<b>VIMEO</b></span>";
    if (type == "youtube") return html + "<b>YOUTUBE</b></span>";
    html += "<video src=\"" + std::string(first) + "\"";
    if (sources.size() >= 2) html += " poster=\"" + sources[1] + "\"";
    return html + "></video></span>";
  }
  // Audio from any other host keeps the mark's kind as its data-type.
  const std::string type = Holds(first, NVL_CHOICES.soundcloud_host) ? "soundcloud" : kind;
  const std::string html = "<span class=\"nvl-media nvl-audio\" data-type=\"" + type +
                           "\" data-status=\"unprocessed\"><noscript></noscript>";
  if (type == "soundcloud") return html + "<b>SOUNDCLOUD</b></span>";
  return html + "<audio src=\"" + std::string(first) + "\" controls></audio></span>";
}

}  // namespace zel::nuvel
