#pragma once

#include <QObject>

#include "shell/command_map.h"

namespace shell {

// The document of the single-document shell. It holds nothing: everything the user works with lives
// in the view and in the portfolio's own files.
class CBarvaneDoc : public QObject {
    Q_OBJECT
  public:
    explicit CBarvaneDoc(QObject* parent = nullptr);

    // The new-document (and open-document) step: nothing to load; true.
    bool OnNewDocument();

    // Commands the document handles; none so far.
    CommandMap& Commands() { return m_commands; }

  private:
    CommandMap m_commands;
};

}  // namespace shell
