#pragma once

namespace shell {
class CBarvaneView;
}

namespace shell {

// Registers Quotes > About (32774) and Portfolio > Split Search (32776) with the view.
void InstallReportAndSearchCommands(shell::CBarvaneView& view);

}  // namespace shell
