// The main menu of an application as one element description:
// <nav class="main-menu"><ul><li><a ...><span data-icon="«name»"></span>
// <span data-i18n="«name»">«label»</span></a></li>...</ul></nav>
//
//   CreateMainMenu(*zel.I18N, Array{Array{"/", "_blank", "home"}, "/plain", nullptr})
//
// An item is [link, target ("_self"), name, preferred translation key]; the
// label is the translation of the preferred key or of the name. Any other
// item is a bare link; null gives an entry without link, and so does an
// Array without a text link. Safe on any thread.
#pragma once

#include "core/i18n_interface.hpp"
#include "util/value.hpp"

namespace zel::html {

util::Array CreateMainMenu(const core::I18NInterface& i18n, const util::Array& items);

}  // namespace zel::html
