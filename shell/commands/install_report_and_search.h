#pragma once

namespace shell {
class CBarvaneView;
}

namespace shell {

// Registers Quotes > About (32774), Portfolio > Split Search (32776) and Portfolio > Check Data
// (32778) with the view.
void InstallReportAndSearchCommands(shell::CBarvaneView& view);

}  // namespace shell
