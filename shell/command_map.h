#pragma once

#include <QString>
#include <functional>
#include <map>
#include <optional>

namespace shell {

// The commands one object handles, by command id. The main frame offers each command to the view,
// then the document, then itself, then the application; the first map that holds the id runs it.
class CommandMap {
  public:
    using Handler = std::function<void()>;

    using EnabledTest = std::function<bool()>;

    // Sets (or, with an empty handler, removes) the handler of a command.
    void Set(int id, Handler handler);
    // Sets (or removes) what a command's enabling asks of the part that implements it, beyond the
    // view's own condition.
    void SetEnabledTest(int id, EnabledTest test);
    // The test's answer; nullopt when the command has none.
    std::optional<bool> Enabled(int id) const;
    // Sets (or removes) whether a command's menu item shows a check mark: a setting it turns on or
    // off, or the choice in force among several.
    void SetCheckedTest(int id, EnabledTest test);
    // The check mark's state; nullopt for a command that shows none.
    std::optional<bool> Checked(int id) const;
    // Sets (or removes) the words a command's menu item shows now ("&Undo Split 2 for 1 on 06/01/23").
    using TextTest = std::function<QString()>;
    void SetTextTest(int id, TextTest test);
    // The words; nullopt for a command whose item keeps its own.
    std::optional<QString> Text(int id) const;
    bool Has(int id) const { return m_handlers.count(id) != 0; }
    // Runs the command's handler; false when this map has none.
    bool Dispatch(int id) const;

  private:
    std::map<int, Handler> m_handlers;
    std::map<int, EnabledTest> m_enabledTests;
    std::map<int, EnabledTest> m_checkedTests;
    std::map<int, TextTest> m_textTests;
};

}  // namespace shell
