#pragma once

namespace shell {

class CBarvaneDoc;
class CBarvaneView;

// Ctrl+N and Ctrl+O: the document's new-document step, then the view's initial update. The document
// holds nothing, so the caption, the lists and the grids stay as they are.
void OnFileNew(CBarvaneDoc* doc, CBarvaneView* view);

}  // namespace shell
