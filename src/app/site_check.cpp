#include "app/site_check.hpp"

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <map>
#include <memory>
#include <utility>

#include "app/zel.hpp"
#include "config/i18n_manager.hpp"
#include "config/json_loader.hpp"
#include "config/settings_manager.hpp"
#include "core/setting_keys.hpp"
#include "platform/file_system.hpp"
#include "util/lookup.hpp"
#include "util/text.hpp"
#include "web/application_model.hpp"
#include "web/applications_manager.hpp"
#include "web/http_driver.hpp"
#include "web/http_listener.hpp"
#include "web/http_servers_manager.hpp"
#include "web/routes_manager.hpp"

namespace zel::app {

namespace {

namespace fs = std::filesystem;
using config::JSONSource;
using core::SettingKind;
using util::Array;
using util::Dictionary;
using util::JSONPlaces;
using util::Strings;
using util::Value;

// The reserved keys of settings and translation files start with it.
constexpr std::string_view kHeader = "Zel";
// Entries looked through for pages in an application's folders: a real site
// holds far fewer, and a route to "/" by mistake must not walk the disk.
constexpr std::size_t kMaxEntriesSearched = 20000;

std::string Quoted(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

// Names a value's JSON kind as it appears after "found" in messages, as in "found a list".
std::string KindFound(const Value& value) {
  switch (value.kind()) {
    case util::Kind::Null:
      return "null";
    case util::Kind::Boolean:
      return "a boolean";
    case util::Kind::Number:
      return "a number";
    case util::Kind::String:
      return "a string";
    case util::Kind::Array:
      return "a list";
    case util::Kind::Dictionary:
      return "an object";
    default:
      return "a value no JSON text holds";
  }
}

// The phrase for what a setting accepts. CodeOnly leaves the switch and gets the final text, since
// no JSON value is accepted for it.
std::string KindWanted(SettingKind kind) {
  switch (kind) {
    case SettingKind::Text:
      return "a string";
    case SettingKind::Number:
      return "a number";
    case SettingKind::Boolean:
      return "true or false";
    case SettingKind::Texts:
      return "a string or a list of strings";
    case SettingKind::List:
      return "a list";
    case SettingKind::TextsByName:
      return "an object of strings";
    case SettingKind::GroupsByName:
      return "an object of objects";
    case SettingKind::Documents:
      return "a file name, a JSON text, an object, or a list of these";
    case SettingKind::Routes:
      return "a route, a routes file name, or a list of these";
    case SettingKind::CodeOnly:
      break;
  }
  return "set by code only";
}

// A value of another kind than its reader takes: where it stands below the
// value checked, and what it is.
struct Mismatch {
  Strings place;
  std::string found;
};

// Returns the first element whose kind does not fit, with its path below the value checked. For
// Texts and ["a", 3]: element 0 is a string, element 1 is a number, so the inner call returns {{},
// "a number"} and "1" is put in front, giving place {"1"}.
std::optional<Mismatch> FindMismatch(const Value& value, SettingKind kind) {
  const auto in_elements = [&](SettingKind element_kind) -> std::optional<Mismatch> {
    // in_elements is only called once value is known to be an Array, and in_members once it is a
    // Dictionary, so these dereferences hold.
    const Array& elements = *value.get_if<Array>();
    for (std::size_t i = 0; i < elements.size(); ++i) {
      if (std::optional<Mismatch> inner = FindMismatch(elements[i], element_kind)) {
        inner->place.insert(inner->place.begin(), std::to_string(i));
        return inner;
      }
    }
    return std::nullopt;
  };
  // Only one level is checked: for GroupsByName each member must be an object, but nothing inside
  // those objects is looked at here.
  const auto in_members = [&](util::Kind member_kind) -> std::optional<Mismatch> {
    for (const auto& [name, member] : *value.get_if<Dictionary>()) {
      if (member.kind() != member_kind) return Mismatch{{name}, KindFound(member)};
    }
    return std::nullopt;
  };
  const util::Kind found = value.kind();
  // For Documents and Routes a null or a string is accepted as it stands. Whether a string names a
  // file, or is a route or JSON text, is left to the walks.
  const bool walked = found == util::Kind::Null || found == util::Kind::String;
  switch (kind) {
    case SettingKind::Text:
      if (found == util::Kind::String) return std::nullopt;
      break;
    case SettingKind::Number:
      if (found == util::Kind::Number) return std::nullopt;
      break;
    case SettingKind::Boolean:
      if (found == util::Kind::Boolean) return std::nullopt;
      break;
    case SettingKind::Texts:
      if (found == util::Kind::String) return std::nullopt;
      if (found == util::Kind::Array) return in_elements(SettingKind::Texts);
      break;
    case SettingKind::List:
      if (found == util::Kind::Array) return std::nullopt;
      break;
    case SettingKind::TextsByName:
      if (found == util::Kind::Dictionary) return in_members(util::Kind::String);
      break;
    case SettingKind::GroupsByName:
      if (found == util::Kind::Dictionary) return in_members(util::Kind::Dictionary);
      break;
    case SettingKind::Documents:
      if (walked || found == util::Kind::Dictionary) return std::nullopt;
      if (found == util::Kind::Array) return in_elements(SettingKind::Documents);
      break;
    case SettingKind::Routes:
      if (walked) return std::nullopt;
      if (found == util::Kind::Array) return in_elements(SettingKind::Routes);
      break;
    // CodeOnly fits no kind, so it always ends as a mismatch. CheckDocument reports code-only keys
    // before it would call this.
    case SettingKind::CodeOnly:
      break;
  }
  return Mismatch{{}, KindFound(value)};
}

// Levenshtein distance kept in two rows of b.size()+1 counts. For "prot" and "port", the r/o and
// o/r positions each cost a replacement, so the result is 2.
std::size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> previous(b.size() + 1);
  std::vector<std::size_t> current(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    current[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t replaced = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, replaced});
    }
    // After the swap, the row just filled is read as the previous one for the next letter of a. So
    // once the loop ends, the answer is in previous, not current.
    std::swap(previous, current);
  }
  return previous[b.size()];
}

// A setting may have several keys; the first setting listing the key is returned, and nullptr
// means the key is unknown.
const core::Setting* FindSetting(const core::SettingList& known, const std::string& key) {
  for (const core::Setting& setting : known) {
    if (std::find(setting.keys.begin(), setting.keys.end(), key) != setting.keys.end()) {
      return &setting;
    }
  }
  return nullptr;
}

// Only a strictly smaller distance replaces the best, so on a tie the earliest key in list order
// is suggested. An empty list gives an empty suggestion.
std::string NearestKey(const std::string& key, const core::SettingList& known) {
  std::string nearest;
  std::size_t best = std::string::npos;
  for (const core::Setting& setting : known) {
    for (const std::string& candidate : setting.keys) {
      const std::size_t distance = EditDistance(key, candidate);
      if (distance < best) {
        best = distance;
        nearest = candidate;
      }
    }
  }
  return nearest;
}

// Every key a settings or secrets file may hold: the documents the services
// read through the settings, and the settings that the HTTP drivers and the
// routes tables look up there when their definitions lack them.
core::SettingList SettingsKeys() {
  core::SettingList known;
  for (const Strings* family :
       {&config::kSettingsDocumentKeys, &config::kSecretsDocumentKeys, &config::kI18NDocumentKeys,
        &web::kApplicationsDocumentKeys, &web::kHTTPServersDocumentKeys}) {
    // Each key that names documents (settings, secrets, translations, applications, HTTP servers)
    // may hold any form that SettingKind::Documents accepts.
    for (const std::string& key : *family) known.push_back({{key}, SettingKind::Documents});
  }
  known.insert(known.end(), web::kHTTPDriverSettings.begin(), web::kHTTPDriverSettings.end());
  known.insert(known.end(), web::kRoutesSettings.begin(), web::kRoutesSettings.end());
  return known;
}

core::SettingList ApplicationKeys() {
  core::SettingList known = web::kApplicationSettings.All();
  known.insert(known.end(), web::kRoutesSettings.begin(), web::kRoutesSettings.end());
  return known;
}

// The source is taken by value, so the caller's place is left as it was.
JSONSource Under(JSONSource source, const std::string& key) {
  source.place.push_back(key);
  return source;
}

std::string ListenerURL(const web::HTTPDriver& driver) {
  const std::string port = std::to_string(driver.port);
  if (driver.host.empty()) return "http://localhost:" + port + "/ (every interface)";
  if (driver.host.find(':') != std::string::npos)
    return "http://[" + driver.host + "]:" + port + "/";
  return "http://" + driver.host + ":" + port + "/";
}

// Whether a page (a file whose name ends in ".md") lies in one of folders.
bool HoldsPages(const std::vector<fs::path>& folders) {
  // The count runs across all folders together, so kMaxEntriesSearched bounds the whole search.
  // Going over it answers false, as if no page were there.
  std::size_t seen = 0;
  for (const fs::path& folder : folders) {
    std::error_code error;
    fs::recursive_directory_iterator entry(folder, fs::directory_options::skip_permission_denied,
                                           error);
    // A folder that cannot be opened, or an error while walking it, ends that folder's walk
    // without a report; the next folder is then searched.
    for (; !error && entry != fs::recursive_directory_iterator(); entry.increment(error)) {
      if (++seen > kMaxEntriesSearched) return false;
      // The extension alone is not enough: a folder named "x.md" is not a page, so the entry must
      // also be a regular file.
      if (entry->path().extension() == ".md" && entry->is_regular_file(error)) return true;
    }
  }
  return false;
}

class Checker;

// Reports the files a walk could not use. A text that names no file is
// left to the routes walk, which reports it as a route not understood.
class FaultReporter : public config::JSONWalkObserver {
 public:
  FaultReporter(Checker& checker, bool report_missing)
      : checker_(checker), report_missing_(report_missing) {}
  void Missing(const std::string& name, const JSONSource& named_at) override;
  void NotJSON(const std::string& file, const util::JSONError& error,
               const JSONSource& named_at) override;

 protected:
  Checker& checker_;
  // False for the routes walk, where a text that names no file is reported by the routes visitor
  // instead.
  const bool report_missing_;
};

class Checker {
 public:
  SiteReport Run();

  // The line and column come from parsing the file's text and finding the JSON place; part picks
  // the key or the value there. A source with no file keeps the default position, and
  // FormatDiagnostic then prints it without a file.
  void Report(bool error, const JSONSource& at, JSONPlaces::Part part, std::string message) {
    Diagnostic diagnostic{error, at.file, {}, std::move(message)};
    if (!at.file.empty()) diagnostic.at = Places(at.file).Find(at.place, part);
    Add(std::move(diagnostic));
  }
  void Add(Diagnostic diagnostic) {
    // A file named by several walks is reported once.
    const bool known = std::any_of(
        report_.diagnostics.begin(), report_.diagnostics.end(), [&](const Diagnostic& seen) {
          return seen.file == diagnostic.file && seen.at.line == diagnostic.at.line &&
                 seen.at.column == diagnostic.at.column && seen.message == diagnostic.message;
        });
    if (!known) report_.diagnostics.push_back(std::move(diagnostic));
  }

  // A settings or secrets document, as the settings manager merged it.
  void AddSettingsDocument(const Value& document, const JSONSource& source, bool secret) {
    if (const Dictionary* values = document.get_if<Dictionary>()) {
      settings_documents_.push_back({*values, source, secret});
    }
  }
  // Where the settings give one of keys, as Get finds it: the secrets first,
  // then the settings; in each, the first key held decides and the last
  // document holding it gave it. Only the first `seen` documents count.
  std::optional<JSONSource> SettingSource(const Strings& keys,
                                          std::size_t seen = std::string::npos) const {
    // seen limits the search to the documents recorded so far; the default npos counts them all.
    const std::size_t count = std::min(seen, settings_documents_.size());
    // Secrets are searched for every key before the settings are searched for any. So a key in the
    // secrets wins over an earlier alias in the settings.
    for (const bool secret : {true, false}) {
      for (const std::string& key : keys) {
        // Reserved keys starting with kHeader are never looked up.
        if (util::IsZelKey(Value(key), kHeader)) continue;
        for (std::size_t i = count; i-- > 0;) {
          const SettingsDocument& document = settings_documents_[i];
          if (document.secret == secret && document.values.contains(key)) {
            return Under(document.source, key);
          }
        }
      }
    }
    return std::nullopt;
  }
  std::size_t SettingsDocumentsSeen() const { return settings_documents_.size(); }

 private:
  struct SettingsDocument {
    Dictionary values;
    JSONSource source;
    bool secret = false;
  };

  // Each file is read and parsed once and kept by name. A file that cannot be read is parsed as an
  // empty text.
  const JSONPlaces& Places(const std::string& file) {
    auto found = places_.find(file);
    if (found == places_.end()) {
      found = places_.emplace(file, JSONPlaces(platform::ReadWholeFile(file).value_or(""))).first;
    }
    return found->second;
  }

  // Where one of keys is written for a definition: in the definition, else
  // in the settings; none when nothing gives it.
  std::optional<JSONSource> Written(const Strings& keys, const Value& definition,
                                    const JSONSource& definition_at) const {
    if (const Dictionary* members = definition.get_if<Dictionary>()) {
      for (const std::string& key : keys) {
        if (members->contains(key)) return Under(definition_at, key);
      }
    }
    return SettingSource(keys);
  }
  // The fallback {"", {key}} has no file, which marks a name coming from the built-in defaults.
  // FaultReporter::Missing stays silent for such names.
  JSONSource NamedBySetting(const std::string& key) const {
    return SettingSource({key}).value_or(JSONSource{"", {key}});
  }

  void CheckDocument(const Value& document, const JSONSource& at, const core::SettingList& known,
                     const std::string& what);
  void CheckSettings(config::JSONWalkObserver& observer);
  void CheckTranslations();
  void CheckServers();
  void CheckApplications();
  void CheckApplication(const std::string& name, const Value& definition, const JSONSource& at,
                        const web::ApplicationModel& application);
  void CheckRouteTarget(const web::RoutesModel& route, const JSONSource& at, const Strings& paths,
                        std::vector<fs::path>& folders, bool& pages);

  // Built by Run before any check. The other checks read its settings, request service and
  // managers.
  core::ZelModel zel_;
  SiteReport report_;
  std::map<std::string, JSONPlaces> places_;
  std::vector<SettingsDocument> settings_documents_;
  // Filled by CheckApplication with each route's text, and read by Run to list the routes under
  // each application.
  std::map<std::string, Strings> route_texts_;  // by application
  // Filled by CheckServers with each server name that could not bind, so Run can mark it "cannot
  // listen".
  std::map<std::string, std::string> listener_faults_;
};

void FaultReporter::Missing(const std::string& name, const JSONSource& named_at) {
  // Named by the built-in defaults (no file): missing ones are the rule.
  if (!report_missing_ || named_at.file.empty()) return;
  checker_.Report(true, named_at, JSONPlaces::kValue, "file " + Quoted(name) + " not found");
}

void FaultReporter::NotJSON(const std::string& file, const util::JSONError& error,
                            const JSONSource&) {
  // The file's own parse position is used, not where the file was named, so the error points
  // inside the broken file.
  checker_.Add(Diagnostic{true, file, util::TextPosition{error.line, error.column},
                          "not JSON (" + error.message + "): the whole file is ignored"});
}

// Follows the settings manager as it reads: records each document with the
// file and place it came from, and tells where each walk's value was given.
class SettingsObserver : public FaultReporter {
 public:
  explicit SettingsObserver(Checker& checker) : FaultReporter(checker, true) {}

  // The first element of the place is the settings key being walked. Its base is looked up only in
  // the documents recorded so far, so a key given by an earlier document points there, and one
  // given by none points to the built-in {"", {key}}.
  void Start(const JSONSource& named_at) override {
    const std::string& key = named_at.place.front();
    const Strings& secrets = config::kSecretsDocumentKeys;
    secret_ = std::find(secrets.begin(), secrets.end(), key) != secrets.end();
    base_ = checker_.SettingSource({key}, checker_.SettingsDocumentsSeen())
                .value_or(JSONSource{"", {key}});
  }
  void Document(const Value& document, const JSONSource& source) override {
    checker_.AddSettingsDocument(document, Rebased(source), secret_);
  }
  void Missing(const std::string& name, const JSONSource& named_at) override {
    FaultReporter::Missing(name, Rebased(named_at));
  }

 private:
  // Places in the walked value ({"", {key, ...}}) moved to where it was given.
  JSONSource Rebased(const JSONSource& source) const {
    // A source with a file is already exact. One without is placed under base_, which already ends
    // with the key, so the key is dropped from the source. For example, base_ {"zel.json",
    // {"settings"}} and source {"", {"settings", "0"}} give {"zel.json", {"settings", "0"}}.
    if (!source.file.empty()) return source;
    JSONSource rebased = base_;
    if (!source.place.empty()) {
      rebased.place.insert(rebased.place.end(), source.place.begin() + 1, source.place.end());
    }
    return rebased;
  }

  JSONSource base_;
  bool secret_ = false;
};

// A document that is not an object is skipped. For each other key: an unknown key is a warning
// naming the nearest known key, a code-only key is an error, and a value of the wrong kind is an
// error at the exact nested place.
void Checker::CheckDocument(const Value& document, const JSONSource& at,
                            const core::SettingList& known, const std::string& what) {
  const Dictionary* members = document.get_if<Dictionary>();
  if (members == nullptr) return;
  for (const auto& [key, value] : *members) {
    // Reserved keys starting with kHeader are not checked against the known keys.
    if (util::IsZelKey(Value(key), kHeader)) continue;
    const JSONSource key_at = Under(at, key);
    const core::Setting* setting = FindSetting(known, key);
    if (setting == nullptr) {
      Report(false, key_at, JSONPlaces::kKey,
             "unknown key " + Quoted(key) + " in " + what +
                 " (nearest known key: " + Quoted(NearestKey(key, known)) + ")");
    } else if (setting->kind == SettingKind::CodeOnly) {
      Report(true, key_at, JSONPlaces::kKey,
             Quoted(key) + " cannot be given in JSON (only code sets it): it is ignored");
    } else if (std::optional<Mismatch> mismatch = FindMismatch(value, setting->kind)) {
      JSONSource value_at = key_at;
      // The mismatch path is appended so the position lands on the faulty element: a number at
      // index 1 of "hosts" is reported at {"hosts", "1"}, not at the whole list.
      value_at.place.insert(value_at.place.end(), mismatch->place.begin(), mismatch->place.end());
      Report(true, value_at, JSONPlaces::kValue,
             Quoted(key) + " must be " + KindWanted(setting->kind) + " (found " + mismatch->found +
                 ")");
    }
  }
}

void Checker::CheckSettings(config::JSONWalkObserver& observer) {
  // The settings are read again, as the server read them, with an observer:
  // the container's own manager kept no record of where each key came from.
  core::ZelModel reader;
  // A separate container holds only the wait group and the request service. Building its settings
  // manager with the observer repeats the server's reading, and settings_documents_ is filled
  // while it runs.
  reader.WaitGroup = zel_.WaitGroup;
  reader.Request = zel_.Request;
  const config::SettingsManager again(reader, Value(), &observer);
  // The loop runs only after the manager above has been built, because the documents are recorded
  // during its walk.
  const core::SettingList known = SettingsKeys();
  for (const SettingsDocument& document : settings_documents_) {
    CheckDocument(Value(document.values), document.source, known,
                  document.secret ? "the secrets" : "the settings");
  }
}

void Checker::CheckTranslations() {
  // Each language must be an object of translations, and each translation a string or a list of
  // strings; reserved keys are skipped at both levels.
  FaultReporter faults(*this, true);
  for (const std::string& key : config::kI18NDocumentKeys) {
    const auto check = [&](const Value& document, const JSONSource& source) {
      for (const auto& [language, texts] : *document.get_if<Dictionary>()) {
        if (util::IsZelKey(Value(language), kHeader)) continue;
        const JSONSource language_at = Under(source, language);
        const Dictionary* translations = texts.get_if<Dictionary>();
        if (translations == nullptr) {
          Report(true, language_at, JSONPlaces::kValue,
                 "language " + Quoted(language) + " must be an object of translations (found " +
                     KindFound(texts) + ")");
          continue;
        }
        for (const auto& [name, text] : *translations) {
          if (util::IsZelKey(Value(name), kHeader)) continue;
          const Array* parts = text.get_if<Array>();
          const bool usable =
              text.get_if<std::string>() != nullptr ||
              (parts != nullptr && std::all_of(parts->begin(), parts->end(), [](const Value& part) {
                 return part.get_if<std::string>() != nullptr;
               }));
          if (!usable) {
            Report(true, Under(language_at, name), JSONPlaces::kValue,
                   "translation " + Quoted(name) +
                       " must be a string or a list of strings (found " + KindFound(text) + ")");
          }
        }
      }
    };
    // The walk receives the place where the key was written, so a missing translation file is
    // reported where the settings name it.
    config::WalkJSONDocuments(*zel_.Request, zel_.Settings->Get(Value(key), Value()), check, true,
                              &faults, NamedBySetting(key));
  }
}

void Checker::CheckServers() {
  // The first definition of a name is the one the server uses.
  std::map<std::string, std::pair<Value, JSONSource>> definitions;
  FaultReporter faults(*this, true);
  for (const std::string& key : web::kHTTPServersDocumentKeys) {
    const auto check = [&](const Value& document, const JSONSource& source) {
      for (const auto& [name, definition] : *document.get_if<Dictionary>()) {
        const JSONSource at = Under(source, name);
        const std::string what = "HTTP server " + Quoted(name);
        if (definition.get_if<Dictionary>() == nullptr) {
          Report(true, at, JSONPlaces::kValue,
                 what + " must be an object (found " + KindFound(definition) + ")");
        } else if (definitions.contains(name)) {
          Report(false, at, JSONPlaces::kKey,
                 what + " is defined before: this definition is ignored");
        } else {
          definitions.emplace(name, std::make_pair(definition, at));
          CheckDocument(definition, at, web::kHTTPDriverSettings, what);
        }
      }
    };
    config::WalkJSONDocuments(*zel_.Request, zel_.Settings->Get(Value(key), Value()), check, true,
                              &faults, NamedBySetting(key));
  }

  const auto manager = std::dynamic_pointer_cast<const web::HTTPServersManager>(zel_.HTTPServers);
  // The listen test needs the concrete manager's servers; any other manager skips it without a
  // report.
  if (!manager) return;
  // Every listener holds its address until all are tried, so two that want
  // the same one are found as the server would find them.
  boost::asio::io_context context;
  std::vector<std::unique_ptr<boost::asio::ip::tcp::acceptor>> acceptors;
  std::size_t listening = 0;
  for (const auto& [name, driver] : manager->servers) {
    // Only servers with autorun are bound, as only those would be started.
    if (!driver->autorun) continue;
    // Each acceptor stays in the vector until the function returns, so a failed bind is reported
    // but still takes a slot.
    acceptors.push_back(std::make_unique<boost::asio::ip::tcp::acceptor>(context));
    const std::string fault =
        web::OpenListeningSocket(*acceptors.back(), driver->host, driver->port);
    if (fault.empty()) {
      ++listening;
      continue;
    }
    listener_faults_[name] = fault;
    const auto found = definitions.find(name);
    // A server from the manager with no definition found in the walks is reported with an empty
    // value and an empty place.
    const Value definition = found != definitions.end() ? found->second.first : Value();
    const JSONSource at = found != definitions.end() ? found->second.second : JSONSource{};
    // A fault with ": lookup " in it is taken as a host that did not resolve, and is reported
    // where the host is written. Any other fault is reported where the port is written, or at the
    // server's key when neither is written.
    const bool lookup = fault.find(": lookup ") != std::string::npos;
    const core::Setting& culprit = lookup ? web::kHTTPHostSetting : web::kHTTPPortSetting;
    const std::optional<JSONSource> written = Written(culprit.keys, definition, at);
    Report(true, written.value_or(at), written ? JSONPlaces::kValue : JSONPlaces::kKey,
           "HTTP server " + Quoted(name) + " cannot listen: " + fault);
  }
  // Zero also covers the case where no server has autorun, or none is defined.
  if (listening == 0) {
    Report(true, {}, JSONPlaces::kKey,
           "no HTTP server would listen: the server would end at once (define one under "
           "\"http_servers\")");
  }
}

void Checker::CheckApplications() {
  // Later definitions of a name replace earlier ones, as in the server.
  std::map<std::string, std::pair<Value, JSONSource>> definitions;
  FaultReporter faults(*this, true);
  for (const std::string& key : web::kApplicationsDocumentKeys) {
    const auto collect = [&](const Value& document, const JSONSource& source) {
      for (const auto& [name, definition] : *document.get_if<Dictionary>()) {
        const JSONSource at = Under(source, name);
        // A list passes this test as well as an object. Either way the definition is recorded
        // below, so a later definition replaces an earlier one even when it is of the wrong kind.
        if (definition.get_if<Dictionary>() == nullptr && definition.get_if<Array>() == nullptr) {
          Report(true, at, JSONPlaces::kValue,
                 "application " + Quoted(name) + " must be an object (found " +
                     KindFound(definition) + ")");
        }
        definitions.insert_or_assign(name, std::make_pair(definition, at));
      }
    };
    config::WalkJSONDocuments(*zel_.Request, zel_.Settings->Get(Value(key), Value()), collect, true,
                              &faults, NamedBySetting(key));
  }
  const auto manager = std::dynamic_pointer_cast<const web::ApplicationsManager>(zel_.Applications);
  // Without applications, no further check of application definitions is made.
  if (!manager || manager->applications.empty()) {
    Report(true, {}, JSONPlaces::kKey,
           "no application is defined: every request would be answered 502 (define one under "
           "\"applications\")");
    return;
  }
  const core::SettingList known = ApplicationKeys();
  // Definitions come from the files, so one the manager did not keep still has its keys checked
  // but gets no routes check.
  for (const auto& [name, definition_at] : definitions) {
    const auto& [definition, at] = definition_at;
    CheckDocument(definition, at, known, "application " + Quoted(name));
    const auto application = manager->applications.find(name);
    if (application != manager->applications.end()) {
      CheckApplication(name, definition, at, application->second);
    }
  }
}

void Checker::CheckApplication(const std::string& name, const Value& definition,
                               const JSONSource& at, const web::ApplicationModel& application) {
  // Applications whose routes are not a RoutesManager are not checked further.
  const auto* routes = dynamic_cast<const web::RoutesManager*>(application.Routes.get());
  if (routes == nullptr) return;
  const std::string what = "application " + Quoted(name);
  if (routes->domains.empty()) {
    Report(true, at, JSONPlaces::kKey, what + " has no domains: it takes no request");
  }

  // The routes, walked as the routes table walked them when it was built.
  std::vector<fs::path> folders;
  bool pages = false;
  FaultReporter faults(*this, false);
  // The entry is created even when no route is walked, so Run lists the application with no routes
  // under it.
  Strings& texts = route_texts_[name];
  const web::RouteVisitor visitor{
      [&](const web::RoutesModel& route, const std::string& text, const JSONSource& route_at) {
        texts.push_back(text);
        CheckRouteTarget(route, route_at, application.Paths, folders, pages);
      },
      [&](const std::string& text, const JSONSource& route_at) {
        Report(true, route_at, JSONPlaces::kValue,
               "route " + Quoted(text) +
                   " not understood, and no routes file has this name (a route is "
                   "\"[method:]URL target [permissions option-groups]\")");
      }};
  for (const std::string& key : web::kRoutesKeys) {
    // Get looks in the definition first and then in the settings, as the routes table did.
    const Value value = zel_.Settings->Get(Value(key), definition);
    // The fallback place has no file, so a routes file missing from the built-in defaults is not
    // reported.
    const JSONSource named_at = Written({key}, definition, at).value_or(JSONSource{"", {key}});
    web::WalkRouteDefinitions(zel_.Request.get(), value, nullptr, visitor, &faults, named_at);
  }
  if (routes->routes.empty()) {
    Report(true, at, JSONPlaces::kKey,
           what + " has no routes: every request it takes is answered 404");
  }

  // Pages need the template; without one they are answered empty.
  if (!routes->not_found.empty()) {
    // GetOwnFullPath returns the resolved path and whether it exists.
    const auto [page, found] = routes->GetOwnFullPath(routes->not_found, &application.Paths);
    const std::optional<JSONSource> written = Written(web::kNotFoundSetting.keys, definition, at);
    if (!found) {
      Report(true, written.value_or(at), JSONPlaces::kValue,
             "not_found page " + Quoted(routes->not_found) +
                 " not found: a missing address gets an empty 404");
    }
    // A not_found name ending in ".md" counts as a page even when the file is missing, so the
    // template check below applies to it.
    pages = pages || page.ends_with(".md");
  }
  if (!routes->GetOwnFullPath(routes->nuvel_html_file, &application.Paths).second) {
    const std::optional<JSONSource> written = Written(web::kNuvelHTMLSetting.keys, definition, at);
    // A missing template is only a warning when the default template exists and differs from the
    // one named. Otherwise it is an error only when there are pages, from a route target or a
    // not_found page, or an ".md" file in a routed folder.
    const bool fallback =
        routes->nuvel_html_file != web::default_nuvel_html &&
        routes->GetOwnFullPath(web::default_nuvel_html, &application.Paths).second;
    if (fallback) {
      Report(false, written.value_or(at), JSONPlaces::kValue,
             "template " + Quoted(routes->nuvel_html_file) + " not found: pages use " +
                 Quoted(web::default_nuvel_html) + " instead");
    } else if (pages || HoldsPages(folders)) {
      Report(true, written.value_or(at), written ? JSONPlaces::kValue : JSONPlaces::kKey,
             "template " + Quoted(routes->nuvel_html_file) +
                 " not found: pages (.md) would be answered with an empty body");
    }
  }

  // Menu labels are translated once, at start-up; a name without a
  // translation is shown as it is written.
  const std::optional<JSONSource> menu_at =
      Written(web::kApplicationSettings.menu.keys, definition, at);
  // The menu itself is read from the definition only, while menu_at may point to the settings.
  // Entries are reported only when both a list and a place were found.
  const Value menu = util::GetValue<Value>(Value(web::kApplicationSettings.menu.keys), definition);
  if (const Array* items = menu.get_if<Array>(); items != nullptr && menu_at) {
    // Never a translation: no key is made of it.
    const std::string none = "\x01";
    // An entry that is not a list, has no name at index 2, or is checked with no translation
    // service, is skipped. Index 3 is passed to the lookup as the preferred text.
    for (std::size_t i = 0; i < items->size(); ++i) {
      const Array* parts = (*items)[i].get_if<Array>();
      if (parts == nullptr) continue;
      const std::string item_name = util::GetArgument<std::string>(*parts, 2).value_or("");
      const std::string preferred = util::GetArgument<std::string>(*parts, 3).value_or("");
      if (item_name.empty() || !zel_.I18N) continue;
      // With none as the default, getting none back means nothing matched. The warning points at
      // index 2 of the entry, where the name is written.
      if (zel_.I18N->GetRaw(Array{none, preferred, item_name}, none) == none) {
        Report(false, Under(Under(*menu_at, std::to_string(i)), "2"), JSONPlaces::kValue,
               "menu entry " + Quoted(item_name) + " has no translation: its label is " +
                   Quoted(item_name));
      }
    }
  }
}

void Checker::CheckRouteTarget(const web::RoutesModel& route, const JSONSource& at,
                               const Strings& paths, std::vector<fs::path>& folders, bool& pages) {
  // A view route and any route that is neither a view nor a path are errors, and the target is not
  // looked for.
  if (route.Type == web::kViewRoute) {
    Report(true, at, JSONPlaces::kValue,
           "route target " + Quoted(route.View) +
               " is a view name (letters, digits and \"_\" only), and this server has no views "
               "(views available: none): the route answers 503; write " +
               Quoted("./" + route.View) + " or " + Quoted("/" + route.View) +
               " for a folder or a file");
    return;
  }
  if (route.Type != web::kPathRoute) {
    Report(true, at, JSONPlaces::kValue,
           "route target names a handler (\"module:function\"), which this server does not "
           "have: the route answers 500");
    return;
  }
  const core::URLPathInterface::FoundPath found =
      zel_.Request->FindPath(route.Path, paths, {}, false);
  if (!found.identity) {
    Report(true, at, JSONPlaces::kValue,
           "route target " + Quoted(route.Path) +
               " not found in the application's paths or beside the executable");
  } else if (found.identity->directory) {
    folders.emplace_back(found.path);
  } else {
    pages = pages || found.path.ends_with(".md");
  }
}

SiteReport Checker::Run() {
  // kNever builds every manager without opening a socket; CheckServers binds each address itself.
  zel_ = NewZel(Value(), std::make_shared<core::WaitCounter>(), web::Listening::kNever);
  SettingsObserver settings_observer(*this);
  CheckSettings(settings_observer);
  // When no configuration file was found, nothing else is checked and the summary stays empty.
  if (zel_.Settings->ConfigurationFiles().empty()) {
    std::error_code error;
    Report(true, {}, JSONPlaces::kKey, "no settings found in " + fs::current_path(error).string());
    return std::move(report_);
  }
  CheckTranslations();
  CheckServers();
  CheckApplications();

  std::string& served = report_.served;
  if (const auto servers =
          std::dynamic_pointer_cast<const web::HTTPServersManager>(zel_.HTTPServers)) {
    // Every defined server is listed, with notes for one that is not started and one whose bind
    // failed in CheckServers.
    served += servers->servers.empty() ? "HTTP servers: none\n" : "HTTP servers:\n";
    for (const auto& [name, driver] : servers->servers) {
      served += "  " + name + ": " + ListenerURL(*driver);
      if (!driver->autorun) served += ", not started (autorun is false)";
      if (listener_faults_.contains(name)) served += ", cannot listen";
      served += "\n";
    }
  }
  if (const auto applications =
          std::dynamic_pointer_cast<const web::ApplicationsManager>(zel_.Applications)) {
    served += applications->applications.empty() ? "applications: none\n" : "applications:\n";
    for (const auto& [name, application] : applications->applications) {
      const auto* routes = dynamic_cast<const web::RoutesManager*>(application.Routes.get());
      std::string hosts;
      // An empty domain is shown as "any host". An application without a RoutesManager, or without
      // domains, is shown as "no host".
      for (const std::string& domain : routes ? routes->domains : Strings{}) {
        hosts += (hosts.empty() ? "" : ", ") + (domain.empty() ? "any host" : domain);
      }
      served += "  " + name + ": " + (hosts.empty() ? "no host" : hosts) + "\n";
      for (const std::string& text : route_texts_[name]) served += "    " + text + "\n";
    }
  }
  return std::move(report_);
}

}  // namespace

// True when any diagnostic is an error; warnings alone give false.
bool SiteReport::HasErrors() const {
  return std::any_of(diagnostics.begin(), diagnostics.end(),
                     [](const Diagnostic& diagnostic) { return diagnostic.error; });
}

SiteReport CheckSite() {
  return Checker().Run();
}

// A diagnostic without a file is printed with the "zel-check: " prefix. Otherwise the file is
// shown relative to folder when it lies below it. With folder /site, "/site/conf/a.json" becomes
// "conf/a.json:3:5: error: ...", while "/etc/x.json" gives "../etc/x.json" and keeps its full
// name.
std::string FormatDiagnostic(const Diagnostic& diagnostic, const std::filesystem::path& folder) {
  const std::string severity = diagnostic.error ? "error: " : "warning: ";
  if (diagnostic.file.empty()) return "zel-check: " + severity + diagnostic.message;
  const fs::path file(diagnostic.file);
  std::string shown = diagnostic.file;
  const fs::path relative = file.lexically_relative(folder);
  if (!relative.empty() && *relative.begin() != "..") shown = relative.string();
  return shown + ":" + std::to_string(diagnostic.at.line) + ":" +
         std::to_string(diagnostic.at.column) + ": " + severity + diagnostic.message;
}

}  // namespace zel::app
