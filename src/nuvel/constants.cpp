#include "nuvel/constants.hpp"

#include "util/patterns.hpp"

namespace zel::nuvel {

ItemMark::ItemMark() : pattern("\\#{3}\\@\\&{2}_([0-9]+)_\\&{2}\\@\\#{3}") {
  util::CheckPattern(pattern);
}

NVLConstants::NVLConstants()
    : html_special_characters{{"<", "lt"}, {">", "gt"}, {"&", "amp"}},
      quote_special{
          {"?", "ask"}, {"!", "warning"}, {">", "answer"}, {"Q", "comment"}, {"#", "note"}} {}

const NVLConstants NVL;

}  // namespace zel::nuvel
