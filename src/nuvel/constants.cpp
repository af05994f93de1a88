/*
 * Defines the entity names of the three escaped HTML characters, the quote-kind names, and the
 * shared NVL constants.
 */
#include "nuvel/constants.hpp"

namespace zel::nuvel {

NVLConstants::NVLConstants()
    : html_special_characters{{"<", "lt"}, {">", "gt"}, {"&", "amp"}},
      quote_special{
          {"?", "ask"}, {"!", "warning"}, {">", "answer"}, {"Q", "comment"}, {"#", "note"}} {}

const NVLConstants NVL;

}  // namespace zel::nuvel
