#pragma once

// Runs a real program (barvane-cli) in a child process, as another user if asked, with its output
// captured and a time limit after which it is killed: for tests of two processes at once, of what
// another user may do, and of commands that must not hang.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace fixtures {

struct ProcessOptions {
    // Run as this user and group (the caller must be root to change them).
    std::optional<uid_t> User;
    std::optional<gid_t> Group;
    std::chrono::milliseconds TimeLimit{20000};
    // Start with this soft limit of open files (the hard one stays).
    std::optional<unsigned long> OpenFiles;
};

struct ProcessResult {
    int Status = -1;        // the exit status; -1 when killed or not started
    bool TimedOut = false;  // killed at the time limit
    std::chrono::milliseconds Took{0};
    std::string Out;
    std::string Err;
};

// One child process, started at construction; Finish waits for it (killing it at the time limit).
class ChildProcess {
  public:
    ChildProcess(const std::vector<std::string>& command, const ProcessOptions& options = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    ProcessResult Finish();

  private:
    pid_t m_pid = -1;
    std::string m_outPath;
    std::string m_errPath;
    std::chrono::steady_clock::time_point m_start;
    std::chrono::milliseconds m_limit;
    bool m_finished = false;
};

ProcessResult RunProcess(const std::vector<std::string>& command, const ProcessOptions& options = {});

// A child process started and left to run, its output thrown away, for a test that kills it at a
// moment of its choosing: its id, or -1 when it cannot be started.
pid_t SpawnQuietly(const std::vector<std::string>& command);
// Waits for the child: its exit status, or -1 when it did not exit by itself (it was killed).
int WaitForExit(pid_t pid);

// The "nobody" user and group (65534 where the system has no entry).
uid_t NobodyUser();
gid_t NobodyGroup();

}  // namespace fixtures
