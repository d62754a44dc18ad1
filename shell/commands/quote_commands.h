#pragma once

namespace shell {
class CBarvaneView;
}

namespace shell {

// Registers Quotes > Edit, Split, Adjust, Delete and Undo Last Change in the view, with the enabling
// test of Undo Last Change.
void InstallQuoteCommands(shell::CBarvaneView& view);

}  // namespace shell
