#pragma once

namespace shell {

class QuotesContext;

// Quotes > Adjust...: runs "Adjust Data", seeded with the whole series and multipliers of 1, and on
// OK multiplies the prices and the volume and open interest of every bar in the range, both ends
// included ("Adjust Edit Failed" when the rewrite fails); logs the texts in "Adjust" and reloads.
void OnQuotesAdjust(QuotesContext& view);

}  // namespace shell
