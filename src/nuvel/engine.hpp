// The conversion engine: which matches of a text get converted, and in
// which order. Among the modules an analysis mode admits, the match that
// starts first is chosen, at the same place the one listed first; the text
// it took is done with, and the choice goes on after it. A module's match
// is searched again only when the chosen one took the text it started in.
// Nuvel::AnalyseInto converts each chosen match with its module; the
// checker of documents (check.hpp) walks the same choice:
//
//   ChooseMatches(nuvel.AdmittedBy(NVL.SUBITEM), text,
//                 [&](const NVLModule& module, const PatternMatch& matches,
//                     std::size_t from, std::size_t to) {
//                   // text[from, to) is converted by module; the text
//                   // between chosen matches is copied as it is.
//                 });
//
// Thread safety: a ModuleSelection is built once with the converter and only
// read afterwards; each ChooseMatches call keeps its state to itself, so
// calls run on any threads at once, and nest (a callback may choose the
// matches of an inner text).
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "nuvel/module.hpp"

namespace zel::nuvel {

// The modules one analysis mode admits, in table order, and for each byte
// those of them with a trigger that starts with it (bit i: modules[i]).
struct ModeModules {
  std::vector<const NVLModule*> modules;
  std::array<std::uint32_t, 256> by_first_byte{};
  // The bytes that start a trigger, each with its modules.
  std::vector<std::pair<char, std::uint32_t>> first_bytes;
  // For each byte, 1 + its place in first_bytes; 0 for a byte that starts
  // no trigger.
  std::array<std::uint8_t, 256> first_byte_slot{};
  // The modules' triggers, each once, and each module's (in the order of
  // modules).
  std::vector<std::string_view> triggers;  // views of the modules' own
  // Module i's triggers are trigger_ids[trigger_from[i] .. trigger_from[i + 1]).
  std::vector<std::uint8_t> trigger_ids;
  std::vector<std::uint32_t> trigger_from;
  std::span<const std::uint8_t> TriggersOf(std::size_t module) const {
    return std::span(trigger_ids)
        .subspan(trigger_from[module], trigger_from[module + 1] - trigger_from[module]);
  }
  // Each module's place in the mode that admits every module.
  std::array<std::uint8_t, 32> in_all{};
  bool admits_all = false;
  std::uint32_t untriggered = 0;  // modules without triggers
  std::uint32_t all = 0;
};

// The modules of every analysis mode: NVL.RAW admits all, other modes the
// modules whose mode holds every bit of it.
class ModuleSelection {
 public:
  ModuleSelection() = default;
  // From the modules in table order; a mode may admit 32 at the most.
  explicit ModuleSelection(const std::vector<const NVLModule*>& ordered);

  const ModeModules& Admitted(int mode) const {
    return modes_[mode >= 0 && mode < 4 ? static_cast<std::size_t>(mode) : 4];
  }

 private:
  // NVL.RAW, the modes of SUBITEM and LINKED bits, and any other mode
  // (which admits none).
  std::array<ModeModules, 5> modes_;
};

// What ChooseMatches calls for each chosen match: the module, its match
// (its groups read) and the place [from, to) it takes in the text. It refers
// to the callable it is made from, which must outlive it.
class ChosenMatch {
 public:
  template <class Callable>
  requires std::invocable<Callable&, const NVLModule&, const PatternMatch&, std::size_t,
                          std::size_t> &&(!std::same_as<std::remove_cvref_t<Callable>, ChosenMatch>)
      ChosenMatch(Callable&& callable)  // NOLINT: made from any callable, as a lambda is
      : callable_(static_cast<const void*>(&callable)),
        call_([](const void* object, const NVLModule& module, const PatternMatch& matches,
                 std::size_t from, std::size_t to) {
          (*static_cast<std::remove_reference_t<Callable>*>(const_cast<void*>(object)))(
              module, matches, from, to);
        }) {}

  void operator()(const NVLModule& module, const PatternMatch& matches, std::size_t from,
                  std::size_t to) const {
    call_(callable_, module, matches, from, to);
  }

 private:
  const void* callable_;
  void (*call_)(const void*, const NVLModule&, const PatternMatch&, std::size_t, std::size_t);
};

// Chooses the matches of modules in data, calling chosen for each in order
// of place; they never overlap. The text between and after them is the
// caller's to copy.
void ChooseMatches(const ModeModules& modules, std::string_view data, ChosenMatch chosen);

}  // namespace zel::nuvel
