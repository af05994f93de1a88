/*
 * Builds request records from a request's method, host and target. NewRequestModel lowercases the
 * method, prints a debug line, splits the host into domain and port, and hands all four to the
 * constructor. ToJSON and ToJSONItem give empty results whatever the text.
 */
#include "web/request_model.hpp"

#include <charconv>
#include <cstdint>

#include "diag/debug.hpp"
#include "util/ascii.hpp"

namespace zel::web {

RequestModel::RequestModel(std::string domain, std::string method, std::string url, int port)
    : domain_(std::move(domain)), method_(std::move(method)), url_(std::move(url)), port_(port) {}

std::string RequestModel::ToJSON(std::string_view) const {
  return "";
}

std::map<std::string, std::string> RequestModel::ToJSONItem(std::string_view) const {
  return {};
}

RequestModel NewRequestModel(std::string_view method, std::string_view host,
                             std::string_view target) {
  std::string lower = util::ASCIILowerCase(method);
  diag::DebugPrint(lower, ":", host, target);

  const std::size_t colon = host.find(':');
  std::string domain(host.substr(0, colon));
  int port = 80;
  if (colon != std::string_view::npos) {
    // Only the piece up to the next ":" counts, and it must read whole.
    std::string_view piece = host.substr(colon + 1, host.find(':', colon + 1) - colon - 1);
    if (piece.starts_with('+')) piece.remove_prefix(1);  // a signed decimal, as "+8080"
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    // A port is taken only when the whole piece parses into a 32-bit int. For example
    // "alpha:+8080:1" gives 8080, while "alpha:80x", "alpha:" or an out-of-range number keep 80.
    if (error == std::errc() && end == piece.data() + piece.size() && !piece.empty()) port = value;
  }
  return RequestModel(std::move(domain), std::move(lower), std::string(target), port);
}

}  // namespace zel::web
