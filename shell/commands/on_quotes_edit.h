#pragma once

namespace shell {

class QuotesContext;

// Quotes > Edit...: runs "Edit Selected Quote" on the current quote row and, on OK, writes the six
// numbers of the day shown into every bar of that day ("Single Date Edit Failed" when the rewrite
// fails), logs them in the settings file's "Edit" section and reloads the grid on that day.
void OnQuotesEdit(QuotesContext& view);

}  // namespace shell
