#pragma once

#include <functional>
#include <map>

namespace shell {

// The commands one object handles, by command id. The main frame offers each command to the view,
// then the document, then itself, then the application; the first map that holds the id runs it.
class CommandMap {
  public:
    using Handler = std::function<void()>;

    // Sets (or, with an empty handler, removes) the handler of a command.
    void Set(int id, Handler handler);
    bool Has(int id) const { return m_handlers.count(id) != 0; }
    // Runs the command's handler; false when this map has none.
    bool Dispatch(int id) const;

  private:
    std::map<int, Handler> m_handlers;
};

}  // namespace shell
