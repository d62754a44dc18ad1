#pragma once

namespace shell {

class QuotesContext;

// Quotes > Delete...: runs "Delete Data" on the current row's date and, once the user confirmed,
// removes every bar of that day ("Delete Edit Failed" when the rewrite refuses or fails, as for a
// series of fewer than three bars); logs the date in "Delete" and reloads on the next older bar.
void OnQuotesDelete(QuotesContext& view);

}  // namespace shell
