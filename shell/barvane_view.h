#pragma once

#include <QWidget>
#include <optional>

#include "command_map.h"
#include "view_state.h"

class QGridLayout;

namespace shell {

// The one view of the main window: the form that fills the frame's client area and holds the
// browser (volume list, portfolio list, symbols and quotes grids), and the browsing state the
// program's commands work on. It decides when the quote and portfolio commands are enabled.
//
// Whenever the state changes the view emits StateChanged, and the main frame refreshes its command
// enabling and its status panes from it. MutableState() schedules that signal for the next idle
// moment (as many changes as happen until then give one signal); NotifyStateChanged() sends it now.
class CBarvaneView : public QWidget {
    Q_OBJECT
  public:
    explicit CBarvaneView(QWidget* parent = nullptr);

    const ViewState& State() const { return m_state; }
    ViewState& MutableState();
    void NotifyStateChanged();

    // The form's layout, in which the browser places its controls.
    QGridLayout* FormLayout() const { return m_layout; }

    // Called after the document's new-document step, at start-up and again after Ctrl+N or Ctrl+O;
    // a second call changes nothing the user works with.
    void OnInitialUpdate();
    // Re-highlights the selected rows; does nothing before quotes are loaded.
    void OnUpdate();

    // The commands the view handles (the quote and portfolio commands are registered here by the
    // parts of the program that implement them) and whether each is enabled now; nullopt for a
    // command the view does not decide.
    CommandMap& Commands() { return m_commands; }
    bool OnCmdMsg(int id) { return m_commands.Dispatch(id); }
    std::optional<bool> CommandEnabled(int id) const;

  signals:
    void StateChanged();

  private:
    ViewState m_state;
    CommandMap m_commands;
    QGridLayout* m_layout;
    bool m_notifyPending = false;
};

}  // namespace shell
