/*
 * Runs the document's new-document step, then updates the view unless that step fails.
 */
#include "shell/commands/on_file_new.h"

#include "shell/barvane_doc.h"
#include "shell/barvane_view.h"

namespace shell {

void OnFileNew(CBarvaneDoc* doc, CBarvaneView* view) {
    if (doc && !doc->OnNewDocument()) return;
    if (view) view->OnInitialUpdate();
}

}  // namespace shell
