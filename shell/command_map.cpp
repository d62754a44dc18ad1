#include "command_map.h"

namespace shell {

void CommandMap::Set(int id, Handler handler) {
    if (handler)
        m_handlers[id] = std::move(handler);
    else
        m_handlers.erase(id);
}

bool CommandMap::Dispatch(int id) const {
    const auto it = m_handlers.find(id);
    if (it == m_handlers.end()) return false;
    // A copy, so that a handler may replace itself while it runs.
    const Handler handler = it->second;
    handler();
    return true;
}

}  // namespace shell
