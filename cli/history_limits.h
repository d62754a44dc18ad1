#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "editing/engine/kept_states.h"

// How many older states each change keeps (kept_states.h): BARVANE.INI's [History] section, as the
// desktop program writes it (KeptStates, KeptMegabytes), under the options --kept-states and
// --kept-megabytes.
namespace cli {

// The limits BARVANE.INI gives ($XDG_CONFIG_HOME/barvane/BARVANE.INI, else ~/.config/barvane/), the
// defaults where it gives none.
editing::HistoryLimits HistoryLimitsFromSettings();
// The same from an INI text.
editing::HistoryLimits HistoryLimitsFromIni(std::string_view text);

// A whole number from 0 to limit, the whole text read.
std::optional<long> ParseCount(std::string_view text, long limit);

}  // namespace cli
