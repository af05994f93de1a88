// The licence badges of an application: one span holding a badge per licence
// entry, ready for the element builder.
//
//   LicensesComponent licenses = NewLicensesComponent(zel);
//   Array item = licenses.Build(Array{Array{"gplv3"}, Array{"copyright", 2024.0, "Ann", true}});
//   // ["span", {"class": "licenses"}, [<GPLv3 badge>, <"© Copyright 2024. Ann. All rights
//   reserved.">]]
//
// An entry is an Array: the licence name ("gplv3", "cc_by_nc_sa_4",
// "copyright"), then that licence's arguments; unknown names are skipped.
// The Creative Commons and copyright texts are asked of the translations
// manager of zel, which must be set. Immutable once built; safe on any thread.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "core/zel_model.hpp"
#include "util/value.hpp"

namespace zel::html {

class LicensesComponent {
 public:
  // The registry's functions take the component as an argument instead of
  // capturing it, so a copy of the component never calls into the original.
  using LicenseFunction =
      std::function<util::Array(const LicensesComponent& self, const util::Array& arguments)>;

  explicit LicensesComponent(core::ZelModel zel);

  // ["span", {"class": "licenses"}, «list of the badges»]; an entry that is
  // not an Array counts as an empty one.
  util::Array Build(const util::Array& licenses) const;
  util::Array GPLv3() const;
  util::Array CC_BY_NC_SA_4() const;
  // year: null, a number, an integer or an Array of numbers; authors: a
  // text, or a list or Array of texts.
  util::Array Copyright(const util::Value& year, const util::Value& authors,
                        bool all_rights_reserved) const;

  const core::ZelModel zel;
  const std::map<std::string, LicenseFunction, std::less<>> items;
};

LicensesComponent NewLicensesComponent(core::ZelModel zel);

}  // namespace zel::html
