#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "editing/import/update_plan.h"

// What an update did (or, before it is made, will do), in the lines the command line prints and the
// desktop's preview shows: the counts, the new securities by name, then the conflicts, skipped and
// refused rows, each list cut after listed lines with a line telling how many more there are.
namespace editing {

// shown turns a symbol or name of the files into the text to show (the code page's UTF-8).
using ShownText = std::function<std::string(std::string_view)>;

// counted writes a count (the desktop groups its digits); decimal digits when not given.
using CountText = std::function<std::string(std::int64_t)>;

std::vector<std::string> UpdateSummaryLines(const UpdatePlan& plan, std::size_t listed,
                                            const ShownText& shown, const std::string& more,
                                            const CountText& counted = {});

// "ACME (F5.DAT)", with the name when it is not the symbol and the folder when it is not the top.
std::string UpdatedSecurityText(const UpdatedSecurity& security, const ShownText& shown);

}  // namespace editing
