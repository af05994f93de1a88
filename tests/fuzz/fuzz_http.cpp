// Raw bytes as what a client sends on one connection: Beast's request parser
// with the server's limits takes requests off the bytes one after another, as
// a kept-alive connection would, and each goes to the dispatcher (`listen` of
// an HTTP driver) and through the answer refinements (validators, ranges,
// gzip), exactly as the server does, but without a socket. The site is a
// small fixed one in a temporary folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <string_view>

#include <unistd.h>
#include <boost/beast/http.hpp>

#include "config/i18n_manager.hpp"
#include "config/settings_manager.hpp"
#include "config/url_path_driver.hpp"
#include "html/attributes.hpp"
#include "html/components.hpp"
#include "nuvel/nuvel.hpp"
#include "web/applications_manager.hpp"
#include "web/http_driver.hpp"
#include "web/http_refinements.hpp"

namespace {

namespace fs = std::filesystem;
namespace http = boost::beast::http;
using zel::util::Array;
using zel::util::Dictionary;
using zel::util::Value;

class Site {
 public:
  Site() {
    root_ = fs::temp_directory_path() / ("zel-fuzz-http-" + std::to_string(::getpid()) + "-" +
                                         std::to_string(std::random_device()()));
    Write("Public/ok.txt", "ok");
    Write("Public/style.css", std::string(3000, 'a') + "\n");
    Write("Public/image.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(2000, '\0'));
    Write("Public/index.md",
          "```nvl-options\ntitle = Home\n```\n```nvl\n# {title}\n\nSome "
          "**bold** text, a [link](https://example.org).\n\n- one\n- two\n```\n");
    Write("Pages/doc.md", "```nvl\n## Doc\n\n|cell|\n```\n");
    Write("HTML/page.html",
          "<title>{title}</title>{contents}|{version}|{request_domain}|"
          "{{greeting}}|{path}");

    const std::string root = root_.string();
    Dictionary application{
        {"name", "Fuzz"},
        {"charset", "utf-8"},
        {"domains", Array{"", "alpha"}},
        {"paths", Array{root}},
        {"nuvel_html", "/HTML/page.html"},
        {"alternative_domains", Dictionary{{"public.example", "-dev"}}},
        {"options", Dictionary{{"cache", Dictionary{{"cache-control", "no-cache"}}}}},
        {"routes", Array{"/ /Public", "get:/docs/{page} /Pages * cache", "/view v", "/mod a:b"}},
    };
    const Value inputs(Dictionary{
        // No settings or secrets files from wherever the fuzzer happens to run.
        {"default_settings_files", Array{}},
        {"default_secrets_files", Array{}},
        {"i18n", Dictionary{{"english", Dictionary{{"greeting", "Hello"}}}}},
        {"applications", Dictionary{{"site", application}}},
    });

    zel_.Request = zel::config::NewURLPathDriver(zel_);
    zel_.Settings = zel::config::NewSettingsManager(zel_, inputs);
    zel_.I18N = zel::config::NewI18NManager(zel_, inputs);
    zel_.Attributes =
        zel::html::NewAttributes(zel_, zel::html::kWithoutValues, zel::html::kNormals);
    zel_.Components = zel::html::NewComponents(zel_);
    zel_.Nuvel = std::make_shared<const zel::nuvel::Nuvel>(zel::nuvel::NewNuvel());
    zel_.Applications = zel::web::NewApplicationsManager(zel_);
    driver_.zel = zel_;
  }
  ~Site() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  Site(const Site&) = delete;
  Site& operator=(const Site&) = delete;

  const zel::web::HTTPDriver& driver() const { return driver_; }

 private:
  void Write(const std::string& relative, const std::string& content) const {
    const fs::path path = root_ / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
  }

  fs::path root_;
  zel::core::ZelModel zel_;
  zel::web::HTTPDriver driver_;
};

const Site& TheSite() {
  static const Site site;
  return site;
}

// The server's limits (HTTPLimits).
constexpr std::uint32_t kHeaderBytes = 16 * 1024;
constexpr std::uint64_t kBodyBytes = 1024 * 1024;

void Answer(const http::request<http::string_body>& request) {
  zel::web::HTTPRequest call{std::string(request.method_string()),
                             std::string(request[http::field::host]),
                             std::string(request.target()),
                             {}};
  for (const auto& field : request) {
    call.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
  }
  zel::web::HTTPResponseWriter writer;
  TheSite().driver().listen(writer, call);
  zel::web::RefineAnswer(call, writer);
  if (writer.status() < 100 || writer.status() > 599) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  boost::asio::const_buffer rest(data, size);
  // Requests one after another on the same bytes, until they run out or one
  // is refused (the server then answers 4xx and closes the connection).
  while (rest.size() > 0) {
    http::request_parser<http::string_body> parser;
    parser.header_limit(kHeaderBytes);
    parser.body_limit(kBodyBytes);
    parser.eager(true);
    boost::beast::error_code error;
    while (!error && !parser.is_done()) {
      const std::size_t used = parser.put(rest, error);
      rest += used;
      if (used == 0 && !error) error = http::error::need_more;
    }
    if (error) break;
    // The server refuses a transfer coding that is not chunked last.
    if (parser.get().count(http::field::transfer_encoding) > 0 && !parser.chunked()) break;
    Answer(parser.get());
  }
  return 0;
}
