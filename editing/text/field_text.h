#pragma once

#include <optional>
#include <string_view>

#include "editing/text/date_layout.h"

// How the editing dialogs read what the user typed into their fields.
namespace editing {

// The number a field's text begins with, read as the C library's "%f" reads it (leading blanks
// skipped, the rest after the number ignored, so "12.5.3" reads as 12.5), but always with "." as the
// decimal point, whatever the desktop's language. nullopt when the text does not begin with a number
// ("", ".", "N/A") or the number is not a finite float.
std::optional<float> ReadFieldNumber(std::string_view text);

// Typed dates: ReadTypedDate in editing/date_layout.h.

}  // namespace editing
