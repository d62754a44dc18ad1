#pragma once

namespace shell {

class QuotesContext;

// Quotes > Split...: runs "Split Data", seeded with the current row's date and 1 for 1, and on OK
// scales every bar before the split date: prices by old / new shares, volume and open interest by
// new / old ("Split Edit Failed" when the rewrite fails); logs the texts in "Split" and reloads.
void OnQuotesSplit(QuotesContext& view);
// The same with the ratio filled in (the split search's "Apply Split..."); the user still confirms.
void OnQuotesSplit(QuotesContext& view, int newShares, int oldShares);

}  // namespace shell
