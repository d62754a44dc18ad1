#pragma once

#include <vector>

#include "editing/engine/kept_states.h"
#include "shell/dialogs/centered_dialog.h"

class QTreeWidget;

namespace shell {

// "History": the states of a security its changes replaced, newest first: the steps back, when, the
// change, the bars. Read only; Quotes > Undo goes back one change at a time.
class CHistoryDlg : public shell::CCenteredDialog {
    Q_OBJECT
  public:
    CHistoryDlg(const QString& security, const std::vector<editing::KeptState>& states, int recordLength,
                QWidget* parent = nullptr);

    QTreeWidget* List() const { return m_list; }

  private:
    QTreeWidget* m_list = nullptr;
};

}  // namespace shell
