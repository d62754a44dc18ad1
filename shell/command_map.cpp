/*
 * Keeps a command's handler and its enabled, checked and text tests in four maps under the same
 * id. Each setter takes an empty function as removal, so no stored entry is empty and a lookup
 * that finds one can call it at once. Tests run afresh at each question, and nullopt (no test set)
 * stays distinct from false.
 */
#include "shell/command_map.h"

namespace shell {

void CommandMap::Set(int id, Handler handler) {
    if (handler)
        m_handlers[id] = std::move(handler);
    else
        m_handlers.erase(id);
}

void CommandMap::SetEnabledTest(int id, EnabledTest test) {
    if (test)
        m_enabledTests[id] = std::move(test);
    else
        m_enabledTests.erase(id);
}

std::optional<bool> CommandMap::Enabled(int id) const {
    const auto it = m_enabledTests.find(id);
    if (it == m_enabledTests.end()) return std::nullopt;
    return it->second();
}

void CommandMap::SetCheckedTest(int id, EnabledTest test) {
    if (test)
        m_checkedTests[id] = std::move(test);
    else
        m_checkedTests.erase(id);
}

std::optional<bool> CommandMap::Checked(int id) const {
    const auto it = m_checkedTests.find(id);
    if (it == m_checkedTests.end()) return std::nullopt;
    return it->second();
}

void CommandMap::SetTextTest(int id, TextTest test) {
    if (test)
        m_textTests[id] = std::move(test);
    else
        m_textTests.erase(id);
}

std::optional<QString> CommandMap::Text(int id) const {
    const auto it = m_textTests.find(id);
    if (it == m_textTests.end()) return std::nullopt;
    return it->second();
}

bool CommandMap::Dispatch(int id) const {
    const auto it = m_handlers.find(id);
    if (it == m_handlers.end()) return false;
    // A copy, so that a handler may replace itself while it runs.
    const Handler handler = it->second;
    // The handler may erase its own entry, so the iterator must not be used after this call.
    handler();
    return true;
}

}  // namespace shell
