/*
 * Gives the shell a document whose new-document step always succeeds.
 */
#include "shell/barvane_doc.h"

namespace shell {

CBarvaneDoc::CBarvaneDoc(QObject* parent) : QObject(parent) {}

bool CBarvaneDoc::OnNewDocument() {
    return true;
}

}  // namespace shell
