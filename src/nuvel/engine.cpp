#include "nuvel/engine.hpp"

#include <algorithm>
#include <boost/container/small_vector.hpp>
#include <cstring>
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <tmmintrin.h>
// The C library's header is C: clang reads its _Bool only as C.
#if __has_include(<sys/platform/x86.h>) && !defined(__clang__)
#define ZEL_LIBC_CPU_FEATURES 1
#include <sys/platform/x86.h>
#endif
#endif
#include <limits>
#include <optional>
#include <stdexcept>

#include "nuvel/constants.hpp"
#include "nuvel/nuvel.hpp"
#include "util/ascii.hpp"
#include "util/utf8.hpp"

namespace zel::nuvel {

namespace {

// A module's state within one analysis, in places of the analysed text.
// A search falls due when the chosen match overlaps the module's match; it
// then runs on the text from the end of that match (`base`). It is run only
// when its result is needed: when its match could be the next one chosen,
// or when the next chosen match might overlap it. Until then it is known
// only that its search may begin at `least` and that the match it reports
// cannot lie before `bound`.
struct NVLAnalyseItem {
  NVLAnalyseItem(const NVLModule* of, std::size_t place) : module(of), index(place) {}

  const NVLModule* module;
  std::size_t index;  // in the mode's modules
  bool exists = true;
  bool due = true;
  std::size_t base = 0;
  std::size_t least = 0;
  std::size_t bound = 0;
  std::size_t from = 0;
  std::size_t to = 0;
  PatternMatch matches;
  // What its searches read, for the next ones.
  ReadRuns runs;
  // The place its first trigger was last sought from, where it was found
  // and where the lead before it begins.
  std::size_t looked_from = std::string_view::npos;
  std::size_t trigger = 0;
  std::size_t lead_from = 0;
};

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
// Whether the processor has SSSE3's byte shuffles. Asked of the C library,
// which knows its processor from its own start: the compiler's own check
// (__builtin_cpu_supports) links a constructor that queries the processor
// again at every start, a tenth of the converter command's start-up on a
// virtual machine, where each query is a trap to the host.
bool HasByteShuffles() {
#if defined(ZEL_LIBC_CPU_FEATURES)
  return CPU_FEATURE_ACTIVE(SSSE3);
#else
  return __builtin_cpu_supports("ssse3");
#endif
}
#endif

}  // namespace

// Where the triggers of a long text's modules stand: the places of each byte
// that starts one, found in one pass. A block-level text is sought again for
// the next trigger of most of its modules after every block it is cut into,
// hundreds of bytes each time (a sixth of a conversion went to those scans,
// many of them short memchr calls); from the places, each search takes the
// first past its place where the whole trigger stands, and the next
// searches from later places go on from there. The texts within it (its
// paragraphs, items and cells, analysed in turn) read the same places.
class TriggerPlaces {
 public:
  // Worth its pass only for a text that is sought many times.
  static constexpr std::size_t kLeast = 4096;
  // Nor for one whose bytes mostly start triggers (a run of marks, say),
  // where each place costs more to keep than memchr costs to find: past
  // the first bytes, more than one place in kDenseShare bytes.
  static constexpr std::size_t kDenseAfter = 4096;
  static constexpr std::size_t kDenseShare = 4;
  // Past every place of a text it is wanted for.
  static constexpr std::uint32_t kPast = std::numeric_limits<std::uint32_t>::max();

  // Whether text is long enough, and short enough for its places.
  static bool Wanted(std::string_view text) {
    return text.size() >= kLeast && text.size() < std::numeric_limits<std::uint32_t>::max();
  }

  TriggerPlaces(const ModeModules& modules, std::string_view text)
      : modules_(modules), text_(text), places_(modules.first_bytes.size() + 1) {
    FindFirstBytes();
    if (dense_) return;
    // Each list of places ends in one past every place: a search stepping
    // on through it stops there without another test.
    for (std::size_t slot = 1; slot < places_.size(); ++slot) places_[slot].push_back(kPast);
    // A trigger of one byte stands at every place of its byte; a longer
    // one at those of them it is found at, each place read once here
    // rather than by every search that passes it.
    standing_.reserve(modules.triggers.size());
    sought_.reserve(modules.triggers.size());
    for (const std::string_view trigger : modules.triggers) {
      const std::vector<std::uint32_t>& places =
          places_[modules.first_byte_slot[static_cast<unsigned char>(trigger.front())]];
      if (trigger.size() == 1) {
        sought_.push_back(Sought{places.data(), 0, 1});
        continue;
      }
      std::vector<std::uint32_t>& stands = standing_.emplace_back();
      for (const std::uint32_t place : std::span(places).first(places.size() - 1)) {
        if (StandsAt(trigger, place)) stands.push_back(place);
      }
      stands.push_back(kPast);
      sought_.push_back(Sought{stands.data(), 0, static_cast<std::uint32_t>(trigger.size())});
    }
    within_ = sought_;
  }

  // Whether the text's trigger bytes are too many to be worth their
  // places: none are kept then.
  bool Dense() const { return dense_; }

  // The first place at or past at where one of triggers stands, or npos.
  std::size_t First(std::span<const std::uint8_t> triggers, std::size_t at) {
    std::size_t first = kPast;
    for (const std::uint8_t trigger : triggers) first = std::min(first, Seek(sought_[trigger], at));
    return first == kPast ? std::string_view::npos : first;
  }

  // Whether the places serve a text of any mode: made for the mode that
  // admits every module, whose triggers hold every other mode's.
  bool ServeAll() const { return modules_.admits_all; }

  // Where text, when it lies within this one, begins in it; npos otherwise.
  std::size_t Within(std::string_view text) const {
    const auto begin = reinterpret_cast<std::uintptr_t>(text_.data());
    const auto at = reinterpret_cast<std::uintptr_t>(text.data());
    if (at < begin || at - begin > text_.size() || text.size() > text_.size() - (at - begin)) {
      return std::string_view::npos;
    }
    return at - begin;
  }

  // For a text within this one: the first place in [at, end) where one of
  // the triggers of module (its place among all modules) stands whole, or
  // npos. The texts within have searches of their own, apart
  // from this text's, since they seek back and forth through it.
  std::size_t FirstWithin(std::size_t module, std::size_t at, std::size_t end) {
    std::size_t first = std::string_view::npos;
    for (const std::uint8_t trigger : modules_.TriggersOf(module)) {
      Sought& sought = within_[trigger];
      // Past the first place at or after at where it stands, none does
      // whole before end either (nor does one at kPast).
      if (const std::size_t place = Seek(sought, at); place + sought.length <= end) {
        first = std::min(first, place);
      }
    }
    return first;
  }

  // The modules of by_first_byte (another mode's table) whose trigger
  // bytes stand in [from, to): read from the map of the trigger bytes,
  // sixty-four bytes a word, so a short text costs about one step for each
  // of them.
  std::uint32_t ModulesWithin(const std::array<std::uint32_t, 256>& by_first_byte, std::size_t from,
                              std::size_t to) const {
    std::uint32_t modules = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text_.data());
    if (from >= to) return modules;
    // The first word is cut to the text once, the last where it is met.
    std::size_t word = from / 64;
    std::uint64_t bits = map_[word] & ~std::uint64_t{0} << (from % 64);
    while (true) {
      if (to - word * 64 < 64) bits &= (std::uint64_t{1} << (to % 64)) - 1;
      for (; bits != 0; bits &= bits - 1) {
        modules |= by_first_byte[bytes[word * 64 + static_cast<unsigned>(__builtin_ctzll(bits))]];
      }
      if (++word * 64 >= to) return modules;
      bits = map_[word];
    }
  }

 private:
  // One trigger's search through the places where it stands. Searches go
  // on from later places mostly, so each keeps the first place at or past
  // where the last one began (next) and steps on or back from there.
  struct Sought {
    const std::uint32_t* places;  // ending in kPast
    std::uint32_t next;
    std::uint32_t length;
  };

  // The places of the bytes that start a trigger, in order, each byte's
  // apart.
  void FindFirstBytes() {
    // Room for about one place in sixty-four bytes of each byte: mostly a
    // few of them grow once, instead of each through every doubling.
    // (Slot 0, bytes that start no trigger, holds none.)
    for (std::size_t slot = 1; slot < places_.size(); ++slot) {
      places_[slot].reserve(text_.size() / 64);
    }
    map_.resize((text_.size() + 63) / 64);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text_.data());
    std::size_t at = 0;
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    if (HasByteShuffles()) at = NibblePlaces(bytes, text_.size());
    if (dense_) return;
#endif
    for (; at < text_.size(); ++at) {
      if (const std::uint8_t slot = modules_.first_byte_slot[bytes[at]]; slot != 0) {
        places_[slot].push_back(static_cast<std::uint32_t>(at));
        map_[at / 64] |= std::uint64_t{1} << (at % 64);
      }
    }
  }

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
  // Which of the sixteen bytes from at start a trigger, one bit each.
  [[gnu::target("ssse3"), gnu::always_inline]] static std::uint64_t TriggersIn(
      const unsigned char* at, __m128i low_table, __m128i high_table) {
    const __m128i nibble = _mm_set1_epi8(15);
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i by_low = _mm_shuffle_epi8(low_table, _mm_and_si128(chunk, nibble));
    const __m128i by_high =
        _mm_shuffle_epi8(high_table, _mm_and_si128(_mm_srli_epi16(chunk, 4), nibble));
    const __m128i none = _mm_cmpeq_epi8(_mm_and_si128(by_low, by_high), _mm_setzero_si128());
    return static_cast<unsigned>(_mm_movemask_epi8(none)) ^ 0xFFFFU;
  }

  // Keeps the places of the trigger bytes of the sixty-four bytes from at:
  // the loop over them ends (mispredicted, mostly) once for four steps.
  [[gnu::target("ssse3"), gnu::always_inline]] void KeepRound(const unsigned char* bytes,
                                                              std::size_t at, __m128i low_table,
                                                              __m128i high_table) {
    std::uint64_t mask = TriggersIn(bytes + at, low_table, high_table) |
                         TriggersIn(bytes + at + 16, low_table, high_table) << 16 |
                         TriggersIn(bytes + at + 32, low_table, high_table) << 32 |
                         TriggersIn(bytes + at + 48, low_table, high_table) << 48;
    map_[at / 64] = mask;
    for (; mask != 0; mask &= mask - 1) {
      const std::size_t place = at + static_cast<unsigned>(__builtin_ctzll(mask));
      places_[modules_.first_byte_slot[bytes[place]]].push_back(static_cast<std::uint32_t>(place));
    }
  }

  // Sixteen bytes a step, each byte told apart by two table lookups, by its
  // low and its high half: bit k of the low half's entry is set when the
  // byte made of it and the k-th high half starts a trigger. Up to eight
  // high halves; with more (none of the converter's modes), nothing is
  // read here. Returns where it stopped.
  [[gnu::target("ssse3")]] std::size_t NibblePlaces(const unsigned char* bytes, std::size_t size) {
    alignas(16) std::array<std::uint8_t, 16> low{};
    alignas(16) std::array<std::uint8_t, 16> high{};
    std::size_t halves = 0;
    for (const auto& [byte, bits] : modules_.first_bytes) {
      const auto value = static_cast<unsigned char>(byte);
      const std::size_t half = value >> 4;
      if (high[half] == 0) {
        if (halves == 8) return 0;
        high[half] = static_cast<std::uint8_t>(1U << halves++);
      }
      low[value & 15] |= high[half];
    }
    const __m128i low_table = _mm_load_si128(reinterpret_cast<const __m128i*>(low.data()));
    const __m128i high_table = _mm_load_si128(reinterpret_cast<const __m128i*>(high.data()));
    std::size_t at = 0;
    // The first rounds tell whether the text is dense.
    for (; at + 64 <= std::min(size, kDenseAfter); at += 64) {
      KeepRound(bytes, at, low_table, high_table);
    }
    if (at >= kDenseAfter) {
      std::size_t kept = 0;
      for (std::size_t slot = 1; slot < places_.size(); ++slot) kept += places_[slot].size();
      if (kept > at / kDenseShare) {
        dense_ = true;
        return at;
      }
    }
    for (; at + 64 <= size; at += 64) KeepRound(bytes, at, low_table, high_table);
    return at;
  }
#endif

  // Whether trigger, of two bytes or more, stands at place, whose byte is
  // its first. Most places differ at the next byte, compared first.
  [[gnu::always_inline]] bool StandsAt(std::string_view trigger, std::size_t place) const {
    if (trigger.size() > text_.size() - place || text_[place + 1] != trigger[1]) return false;
    for (std::size_t i = 2; i < trigger.size(); ++i) {
      if (text_[place + i] != trigger[i]) return false;
    }
    return true;
  }

  // The first place at or past at where sought's trigger stands, or kPast.
  [[gnu::always_inline]] static std::size_t Seek(Sought& sought, std::size_t at) {
    const std::uint32_t* const places = sought.places;
    if (sought.next > 0 && places[sought.next - 1] >= at) {
      do {
        --sought.next;
      } while (sought.next > 0 && places[sought.next - 1] >= at);
    } else if (places[sought.next] < at) {
      do {
        ++sought.next;
      } while (places[sought.next] < at);
    }
    return places[sought.next];
  }

  const ModeModules& modules_;
  std::string_view text_;
  // By slot (see ModeModules::first_byte_slot).
  std::vector<std::vector<std::uint32_t>> places_;
  // By trigger: this text's searches and those of the texts within it.
  std::vector<Sought> sought_;
  std::vector<Sought> within_;
  // By trigger of two bytes or more: the places where it stands.
  std::vector<std::vector<std::uint32_t>> standing_;
  // Bit i of word w: whether byte 64 w + i starts a trigger.
  std::vector<std::uint64_t> map_;
  bool dense_ = false;
};

namespace {

// One text's analysis: the modules that can match in it, each with its
// search state, and the choice of the next match among them.
//
// Its steps are always inlined, as one function: a conversion analyses
// every paragraph, list item and table cell, most of them short, and calls
// between the steps cost about 1% of a conversion's instructions.
class Analysis {
 public:
  // Calls chosen for each match chosen in data, in order. shared, when
  // given, holds the trigger places of the text being analysed around
  // this one (if any), and this text's own while it is analysed.
  template <class Chosen>
  [[gnu::always_inline]] static void Choose(const ModeModules& modules, std::string_view data,
                                            Chosen& chosen, TriggerPlaces** shared) {
    TriggerPlaces* const outer = shared == nullptr ? nullptr : *shared;
    const std::size_t offset = outer == nullptr ? std::string_view::npos : outer->Within(data);
    if (offset != std::string_view::npos) {
      // Its trigger bytes are known: no table or memchr over its bytes.
      const std::uint32_t possible =
          modules.untriggered |
          outer->ModulesWithin(modules.by_first_byte, offset, offset + data.size());
      if (possible != 0) Analysis(modules, data, *outer, offset).Run(possible, chosen);
      return;
    }
    const std::uint32_t possible = Prefilter(modules, data);
    if (possible != 0) Analysis(modules, data, shared).Run(possible, chosen);
  }

 private:
  using Items = boost::container::small_vector<NVLAnalyseItem, 8>;

  Analysis(const ModeModules& modules, std::string_view data, TriggerPlaces** shared)
      : modules_(modules), data_(data) {
    if (!TriggerPlaces::Wanted(data)) return;
    if (own_.emplace(modules, data).Dense()) {
      own_.reset();
      return;
    }
    places_ = &*own_;
    if (shared != nullptr && own_->ServeAll()) {
      shared_ = shared;
      outer_ = *shared;
      *shared = places_;
    }
  }

  // Within the text of outer's places, from offset on.
  Analysis(const ModeModules& modules, std::string_view data, TriggerPlaces& outer,
           std::size_t offset)
      : modules_(modules), data_(data), places_(&outer), offset_(offset) {}

  ~Analysis() {
    if (shared_ != nullptr) *shared_ = outer_;
  }
  Analysis(const Analysis&) = delete;
  Analysis& operator=(const Analysis&) = delete;

  // Only the modules the text holds a trigger's first byte of can match:
  // mostly a few. The first bytes are read with a table; in the rest of a
  // longer text, memchr (many bytes a step) seeks only the trigger bytes of
  // the modules not yet found possible. None: plain text (a table cell, a
  // list item without marks), kept as it is.
  [[gnu::always_inline]] static std::uint32_t Prefilter(const ModeModules& modules,
                                                        std::string_view data) {
    std::uint32_t possible = modules.untriggered;
    const auto modules_of = [&](std::size_t at) {
      return modules.by_first_byte[static_cast<unsigned char>(data[at])];
    };
    const std::size_t head = std::min<std::size_t>(data.size(), 64);
    std::size_t at = 0;
    // Four bytes a step: one loop test for four lookups. The last step ends
    // at the head's end, over bytes read already if need be: a loop over the
    // few bytes left would be mispredicted at its end in most texts (table
    // cells and list items are a few bytes long).
    if (head >= 4) {
      for (; at + 4 <= head; at += 4) {
        possible |= modules_of(at) | modules_of(at + 1) | modules_of(at + 2) | modules_of(at + 3);
      }
      possible |=
          modules_of(head - 4) | modules_of(head - 3) | modules_of(head - 2) | modules_of(head - 1);
      at = head;
    } else {
      for (; at < head; ++at) possible |= modules_of(at);
    }
    for (const auto& [byte, bits] : modules.first_bytes) {
      if (at == data.size() || possible == modules.all) break;
      if ((bits & ~possible) != 0 &&
          std::memchr(data.data() + at, byte, data.size() - at) != nullptr) {
        possible |= bits;
      }
    }
    return possible;
  }

  template <class Chosen>
  [[gnu::always_inline]] void Run(std::uint32_t possible, Chosen& chosen) {
    AdmitModules(possible);
    // Every match takes some text (no module's pattern matches empty text),
    // so the choice goes on past each.
    Ranks ranks = RankAll();
    while (NVLAnalyseItem* selected = SelectNext(ranks)) {
      if (selected->module->reads_groups) {
        Patterns.ReadGroups(selected->matches, selected->module->group_reader);
      }
      chosen(*selected->module, selected->matches, selected->from, selected->to);
      ranks = Consumed(selected->to);
    }
  }

  // The search state of each possible module (bit i: modules_.modules[i])
  // that the text holds a trigger of, kept without a heap allocation.
  [[gnu::always_inline]] void AdmitModules(std::uint32_t possible) {
    const std::vector<const NVLModule*>& modules = modules_.modules;
    for (std::uint32_t left = possible; left != 0; left &= left - 1) {
      const auto i = static_cast<std::size_t>(__builtin_ctz(left));
      // Set up in place: its state is several hundred bytes.
      NVLAnalyseItem& item = items_.emplace_back(modules[i], i);
      DueAt(item, 0);
      if (!item.exists) items_.pop_back();
    }
  }

  // The search that falls due at place at.
  [[gnu::always_inline]] void DueAt(NVLAnalyseItem& item, std::size_t at) {
    item.due = true;
    item.base = at;
    // From any place up to the first trigger found last, that trigger is
    // still the first, and the lead before it reaches as far back, but not
    // past the place: a lead of unbounded length (the letters before "@")
    // is not read again after each match that ends inside it.
    if (item.looked_from > at || at > item.trigger) {
      std::size_t trigger = 0;
      std::size_t start = std::string_view::npos;
      if (places_ != nullptr && !item.module->triggers.empty()) {
        const std::size_t first = offset_ == std::string_view::npos
                                      ? places_->First(modules_.TriggersOf(item.index), at)
                                      : places_->FirstWithin(modules_.in_all[item.index],
                                                             offset_ + at, offset_ + data_.size());
        if (first != std::string_view::npos) {
          trigger = first - (offset_ == std::string_view::npos ? 0 : offset_) - at;
          // Most modules match from their trigger on: no call to find so.
          start = item.module->lead_length == 0
                      ? trigger
                      : LeadStart(*item.module, data_.substr(at), trigger);
        }
      } else {
        start = FirstPossibleStart(*item.module, data_.substr(at), &trigger);
      }
      if (start == std::string_view::npos) {
        item.exists = false;
        return;
      }
      item.looked_from = at;
      item.trigger = at + trigger;
      item.lead_from = at + start;
    }
    item.least = std::max(at, item.lead_from);
    // After a character of one byte, the match is reported at its mark,
    // the trigger; after a longer one, from the character on, which is
    // where the search begins.
    const bool at_trigger = item.module->reports_at_trigger &&
                            (item.trigger == at || util::IsASCII(data_[item.trigger - 1]));
    item.bound = at_trigger ? item.trigger : item.least;
  }

  // The due search of item, run on its text up to end.
  PatternMatch SearchBefore(const NVLAnalyseItem& item, std::size_t end) const {
    return item.module->pattern_method(data_.substr(item.base, end - item.base),
                                       item.module->patterns, item.least - item.base,
                                       SearchScope());
  }

  // The due search of item, which may stop looking at limit: a match that
  // starts there or later would not be chosen next. Finding none before
  // it, the search stays due and is known not to report a match before
  // where it stopped.
  void Search(NVLAnalyseItem& item, std::size_t limit) const {
    SearchScope scope;
    scope.runs = &item.runs;
    if (limit < data_.size()) scope.limit = limit - item.base;
    item.matches = item.module->pattern_method(data_.substr(item.base), item.module->patterns,
                                               item.least - item.base, scope);
    if (item.matches.later) {
      item.least = std::max(item.least, item.base + item.matches.Span[0]);
      item.bound = std::max(item.bound, item.least);
      return;
    }
    item.exists = item.matches.Ok;
    item.due = false;
    item.from = item.base + item.matches.Span[0];
    item.to = item.base + item.matches.Span[1];
  }

  // Whether the due search of item finds a match that starts before at,
  // told by whether its text up to at holds a whole match: the search for
  // any match stops at the first place one ends, mostly a few bytes on.
  // False when that does not tell.
  bool EndsBefore(const NVLAnalyseItem& item, std::size_t at) const {
    if (!item.module->bounded_search) return false;
    const std::string_view before = data_.substr(item.base, at - item.base);
    std::size_t start = 0;
    std::size_t end = 0;
    const Found known =
        item.module->matcher == nullptr
            ? Found::kUnknown
            : item.module->matcher(before, item.least - item.base, SearchScope(), start, end);
    if (known != Found::kUnknown) return known == Found::kMatch;
    // The leftmost match starts no later than that one, and is reported at
    // most one character later, which is still inside that one.
    return item.module->patterns.front()->Match(re2::StringPiece(before.data(), before.size()),
                                                item.least - item.base, before.size(),
                                                RE2::UNANCHORED, nullptr, 0);
  }

  // The chosen match ended at at, past where the due search of item may
  // report its match. The rules search again from at when that match
  // starts before at, and keep it otherwise; what the search from at finds
  // is the same but for a match at at itself that its different start lets
  // in, so the search from at takes the place of the due one wherever that
  // start lets in nothing: no text is searched twice.
  [[gnu::always_inline]] void Settle(NVLAnalyseItem& item, std::size_t at) {
    const std::size_t base = item.base;
    const std::size_t least = item.least;
    DueAt(item, at);
    // No match of the search from at starts at at: none is let in.
    if (!item.exists || item.least > at) return;
    switch (item.module->context) {
      case NVLModule::Context::kNone:
        return;
      case NVLModule::Context::kLineStart:
        // at starts a line in both texts.
        if (data_[at - 1] == '\n') return;
        break;
      case NVLModule::Context::kBackslash: {
        // A mark at at: the start of the text lets it in, the backslash
        // before it keeps it out.
        if (data_[at - 1] != '\\') return;
        // A match that starts before at, and which a match at at would
        // have to overlap, ends within the marks at at: searched up to
        // them. Without one, the due search finds what a search from the
        // backslash finds, where no mark at at is let in.
        const std::size_t end = util::NextCharacterStart(data_, std::min(data_.size(), at + 3));
        item.base = base;
        item.least = least;
        const PatternMatch before = SearchBefore(item, end);
        DueAt(item, before.Ok && item.base + before.Span[0] < at ? at : at - 1);
        return;
      }
      case NVLModule::Context::kOther:
        break;
    }
    // Told only by the due search itself, which need not look past at: a
    // match reported there or later is kept, found when it is needed.
    item.base = base;
    item.least = least;
    if (EndsBefore(item, at)) {
      DueAt(item, at);
      return;
    }
    Search(item, at);
    if (!item.due && item.exists && item.from < at) DueAt(item, at);
  }

  // The match found that starts first (selected), and the due searches
  // whose match may lie earliest (next) and next earliest (after); at the
  // same place, the one listed first.
  struct Ranks {
    NVLAnalyseItem* selected = nullptr;
    NVLAnalyseItem* next = nullptr;
    const NVLAnalyseItem* after = nullptr;
  };

  // Ranks item with those ranked before it, in the order of the list.
  [[gnu::always_inline]] void Rank(NVLAnalyseItem& item, Ranks& ranks) const {
    if (!item.exists) return;
    if (!item.due) {
      if (item.from < (ranks.selected == nullptr ? data_.size() : ranks.selected->from)) {
        ranks.selected = &item;
      }
    } else if (ranks.next == nullptr || item.bound < ranks.next->bound) {
      ranks.after = ranks.next;
      ranks.next = &item;
    } else if (ranks.after == nullptr || item.bound < ranks.after->bound) {
      ranks.after = &item;
    }
  }

  [[gnu::always_inline]] Ranks RankAll() {
    Ranks ranks;
    for (NVLAnalyseItem& item : items_) Rank(item, ranks);
    return ranks;
  }

  // The next match, or null when none is left, from the ranks of the
  // items. A due search runs only when its match could win, the one whose
  // match may lie earliest first.
  [[gnu::always_inline]] NVLAnalyseItem* SelectNext(Ranks ranks) {
    const std::size_t size = data_.size();
    while (true) {
      NVLAnalyseItem*& selected = ranks.selected;
      NVLAnalyseItem* const next = ranks.next;
      const NVLAnalyseItem* const after = ranks.after;
      // Whether a match of item at at would win over the one selected.
      const auto wins = [&](const NVLAnalyseItem& item, std::size_t at) {
        return selected == nullptr
                   ? at < size
                   : at < selected->from || (at == selected->from && &item < selected);
      };
      // Another pass is wanted only when the two due searches whose match
      // may lie earliest are no longer known.
      while (true) {
        // A due search runs only when its match could win, and is wanted
        // only if it comes before every other: the match selected so far
        // and the places of the other due matches.
        if (next == nullptr || !wins(*next, next->bound)) return selected;
        std::size_t limit = selected == nullptr ? size : selected->from;
        const NVLAnalyseItem* first = selected;
        if (after != nullptr && wins(*after, after->bound)) {
          limit = after->bound;
          first = after;
        }
        // At the same place the one listed first wins.
        Search(*next, first != nullptr && next < first ? limit + 1 : limit);
        if (next->due) {
          // Its match lies later, and still first unless after's may lie
          // as early.
          if (after != nullptr &&
              (after->bound < next->bound || (after->bound == next->bound && after < next))) {
            break;
          }
          continue;
        }
        // Its search has ended: the next due one is after, and when it
        // cannot win the choice is made without another pass.
        if (next->exists && wins(*next, next->from)) selected = next;
        if (after == nullptr || !wins(*after, after->bound)) return selected;
        break;
      }
      ranks = RankAll();
    }
  }

  // The text up to done was taken: the modules whose match lay in it
  // search again from there.
  // Ranks the items on the way.
  [[gnu::always_inline]] Ranks Consumed(std::size_t done) {
    Ranks ranks;
    for (NVLAnalyseItem& item : items_) {
      if (!item.exists) continue;
      if (!item.due) {
        if (item.from < done) DueAt(item, done);
      } else if (item.bound < done) {
        Settle(item, done);
      }
      Rank(item, ranks);
    }
    return ranks;
  }

  const ModeModules& modules_;
  const std::string_view data_;
  // A long text's own, or those of the text this one lies within (from
  // offset_ on); none for other texts.
  TriggerPlaces* places_ = nullptr;
  std::size_t offset_ = std::string_view::npos;
  std::optional<TriggerPlaces> own_;
  // Where own_ is shared while this text is analysed, and what it held.
  TriggerPlaces** shared_ = nullptr;
  TriggerPlaces* outer_ = nullptr;
  Items items_;
};

}  // namespace

ModuleSelection::ModuleSelection(const std::vector<const NVLModule*>& ordered) {
  // modes_[4] stays empty: a mode with other bits admits no module.
  for (int mode = 0; mode < 4; ++mode) {
    ModeModules& admitted = modes_[static_cast<std::size_t>(mode)];
    // Every start of the converter builds these tables: each vector gets its
    // room once.
    std::size_t triggers = 0;
    admitted.modules.reserve(std::min<std::size_t>(ordered.size(), 32));
    for (std::size_t place = 0; place < ordered.size(); ++place) {
      const NVLModule* module = ordered[place];
      if (mode != NVL.RAW && (module->mode & mode) != mode) continue;
      if (admitted.modules.size() == 32) throw std::length_error("too many modules for a mode");
      admitted.in_all[admitted.modules.size()] = static_cast<std::uint8_t>(place);
      const std::uint32_t bit = std::uint32_t{1} << admitted.modules.size();
      admitted.modules.push_back(module);
      admitted.all |= bit;
      if (module->triggers.empty()) admitted.untriggered |= bit;
      for (const std::string& trigger : module->triggers) {
        admitted.by_first_byte[static_cast<unsigned char>(trigger.front())] |= bit;
      }
      triggers += module->triggers.size();
    }
    admitted.first_bytes.reserve(static_cast<std::size_t>(
        std::count_if(admitted.by_first_byte.begin(), admitted.by_first_byte.end(),
                      [](std::uint32_t modules) { return modules != 0; })));
    admitted.triggers.reserve(triggers);
    admitted.trigger_ids.reserve(triggers);
    admitted.admits_all = mode == NVL.RAW;
    for (std::size_t byte = 0; byte < 256; ++byte) {
      if (admitted.by_first_byte[byte] != 0) {
        admitted.first_bytes.emplace_back(static_cast<char>(byte), admitted.by_first_byte[byte]);
        if (admitted.first_bytes.size() > std::numeric_limits<std::uint8_t>::max()) {
          throw std::length_error("too many trigger bytes for a mode");
        }
        admitted.first_byte_slot[byte] = static_cast<std::uint8_t>(admitted.first_bytes.size());
      }
    }
    // Triggers are told apart by their first byte before their bytes are
    // compared, and kept as views.
    admitted.trigger_from.reserve(admitted.modules.size() + 1);
    for (const NVLModule* module : admitted.modules) {
      admitted.trigger_from.push_back(static_cast<std::uint32_t>(admitted.trigger_ids.size()));
      for (const std::string& trigger : module->triggers) {
        const auto known = std::find_if(
            admitted.triggers.begin(), admitted.triggers.end(), [&trigger](std::string_view other) {
              return other.front() == trigger.front() && other == trigger;
            });
        const auto id = static_cast<std::size_t>(known - admitted.triggers.begin());
        if (known == admitted.triggers.end()) {
          if (id > std::numeric_limits<std::uint8_t>::max()) {
            throw std::length_error("too many triggers for a mode");
          }
          admitted.triggers.push_back(trigger);
        }
        admitted.trigger_ids.push_back(static_cast<std::uint8_t>(id));
      }
    }
    admitted.trigger_from.push_back(static_cast<std::uint32_t>(admitted.trigger_ids.size()));
  }
}

void ChooseMatches(const ModeModules& modules, std::string_view data, ChosenMatch chosen) {
  Analysis::Choose(modules, data, chosen, nullptr);
}

// The converter's analyses run here, with the engine, which is compiled into
// them instead of being called through a ChosenMatch for each match.

std::string Nuvel::Analyse(Conversion& conversion, std::string_view data, int language, int mode,
                           std::string_view path) const {
  std::string output;
  AnalyseInto(conversion, data, language, mode, path, output);
  return output;
}

void Nuvel::AnalyseInto(Conversion& conversion, std::string_view data, int language, int mode,
                        std::string_view path, std::string& output) const {
  // Block conversions nest only through includes, which bound themselves.
  const int inline_level = mode == NVL.RAW ? 0 : 1;
  if (conversion.inline_depth + inline_level > kMaxInlineNesting) {
    output.append(data);
    return;
  }
  struct DepthGuard {
    int& depth;
    int level;
    ~DepthGuard() { depth -= level; }
  } guard{conversion.inline_depth += inline_level, inline_level};
  if (conversion.analyser != nullptr) {
    conversion.analyser(*this, conversion, data, language, mode, path, output);
    return;
  }
  std::size_t done = 0;
  const auto convert = [&](const NVLModule& module, const PatternMatch& matches, std::size_t from,
                           std::size_t to) {
    if (from > done) output.append(data.substr(done, from - done));
    module.method(*this, conversion, matches, language, path, output);
    done = to;
  };
  Analysis::Choose(AdmittedBy(mode), data, convert, &conversion.trigger_places);
  output.append(data.substr(done));
}

}  // namespace zel::nuvel
