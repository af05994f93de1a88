/*
 * Turns the body of a presentation-links block into HTML. ReadPresentationLinkItems splits the
 * body at line breaks into entries: an unindented line opens an entry as its title, and the
 * indented lines after it add links or, with a leading "*", avatar sources.
 * ModulePresentationLinks then writes two lists from those entries. The first holds avatars
 * wrapped in their first link, followed by a favicon anchor per link. The second holds the titles
 * with every link spelled out. Avatar sources on the public domain gain one copy per local suffix,
 * and favicon styles gain a second URL built with the first local suffix.
 */
#include "nuvel/presentation_links.hpp"

#include "nuvel/choices.hpp"
#include "nuvel/constants.hpp"
#include "nuvel/include_media.hpp"
#include "nuvel/text_pieces.hpp"
#include "util/ascii.hpp"

namespace zel::nuvel {

namespace {

// "." + domain + "/": a host on that domain, as it stands in an address.
std::string Marker(std::string_view domain) {
  return "." + std::string(domain) + "/";
}

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  std::string replaced;
  std::size_t start = 0;
  // The search resumes after each replacement, so inserted text is never searched again.
  for (std::size_t at = text.find(from); at != std::string_view::npos;
       at = text.find(from, start)) {
    replaced.append(text.substr(start, at - start));
    replaced.append(to);
    start = at + from.size();
  }
  replaced.append(text.substr(start));
  return replaced;
}

bool OnPublicSite(std::string_view text) {
  return text.find(Marker(NVL_CHOICES.public_domain)) != std::string_view::npos;
}

// text with the public site replaced by the local development domain i.
std::string Local(std::string_view text, std::size_t i) {
  // at() throws std::out_of_range past the end of the suffix list; FaviconAnchor asks for suffix
  // 0.
  return ReplaceAll(text, Marker(NVL_CHOICES.public_domain),
                    Marker(NVL_CHOICES.local_suffixes.at(i)));
}

std::string Origin(std::string_view link) {
  const PatternMatch origin = Patterns.Match(link, Patterns.RE_DOMAIN);
  return origin.Ok ? std::string(origin.Groups[0]) : std::string(NVL_CHOICES.origin_without_host);
}

std::string FaviconAnchor(const std::string& link) {
  std::string style = "url('" + Origin(link) + "/favicon.ico')";
  if (OnPublicSite(link)) style += ",url('" + Origin(Local(link, 0)) + "/favicon.ico')";
  return "<a href=\"" + link +
         "\" target=\"_blank\" class=\"nvl-favicon\" style=\"background-image:" + style +
         ";\"></a>";
}

}  // namespace

std::vector<ModulePresentationLinkItem> ReadPresentationLinkItems(std::string_view body) {
  std::vector<ModulePresentationLinkItem> items;
  for (const std::string_view line : SplitAt(body, Patterns.RE_NEW_LINES)) {
    const std::string text = Trim(line);
    if (text.empty()) continue;
    // Indentation is judged on the untrimmed line: any non-blank first byte starts a new entry.
    if (!util::IsBlank(line.front())) {
      items.push_back({text, {}, {}});
      continue;
    }
    // Indented lines before the first title are dropped.
    if (items.empty()) continue;
    ModulePresentationLinkItem& item = items.back();
    if (!text.starts_with('*')) {
      item.links.push_back(text);
      continue;
    }
    // The line is already trimmed, so "* a.png" keeps the space after the star.
    const std::string source = text.substr(1);
    item.avatars.push_back(source);
    if (OnPublicSite(source)) {
      for (std::size_t i = 0; i < NVL_CHOICES.local_suffixes.size(); ++i) {
        item.avatars.push_back(Local(source, i));
      }
    }
  }
  return items;
}

std::string ModulePresentationLinks(const PatternMatch& matches, int language, std::string_view) {
  if ((language & NVL.HTML) == 0) return "";
  std::string avatars;
  std::string names;
  const std::vector<ModulePresentationLinkItem> items =
      ReadPresentationLinkItems(matches.Groups[1]);
  for (std::size_t i = 0; i < items.size(); ++i) {
    const ModulePresentationLinkItem& item = items[i];
    const std::string image = BuildHTMLImage(item.avatars, "image", "");
    avatars += "<li title=\"" + item.title + "\" data-i=\"" + std::to_string(i) +
               "\" data-links=\"" + std::to_string(item.links.size()) + "\">";
    // The image links to the first link only, and stays bare when there are none.
    avatars += item.links.empty()
                   ? image
                   : "<a href=\"" + item.links.front() + "\" target=\"_blank\">" + image + "</a>";
    names += "<li class=\"name\"><span>" + item.title + "</span><ul class=\"links\">";
    for (const std::string& link : item.links) {
      avatars += FaviconAnchor(link);
      names += "<li class=\"link\"><a href=\"" + link + "\" target=\"_blank\" title=\"" + link +
               "\">" + link + "</a></li>";
    }
    avatars += "</li>";
    names += "</ul></li>";
  }
  return "<div class=\"nvl-presentation-links\"><ul class=\"nvl-avatars\">" + avatars +
         "</ul><ul class=\"nvl-list\">" + names + "</ul></div>";
}

}  // namespace zel::nuvel
