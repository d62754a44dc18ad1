/*
 * Starts programs as child processes for the tests, in two ways. A ChildProcess forks, sends the
 * child's output to two temporary files and polls for its end under a time limit, then reads the
 * files back into the result. SpawnQuietly discards the output and sets no limit, leaving the
 * caller to collect the child with WaitForExit.
 */
#include "tests/support/process_run.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <thread>

#include "tests/support/portfolio_fixture.h"

extern char** environ;

namespace fixtures {
namespace {

std::string TemporaryFile(const char* what) {
    std::string pattern = "/tmp/barvane-" + std::string(what) + "-XXXXXX";
    // mkstemp creates the file and writes the final name over the X's, so the returned pattern
    // names an existing file.
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        throw std::runtime_error("cannot make a temporary file");
    }
    ::close(fd);
    return pattern;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& command, const ProcessOptions& options)
    : m_outPath(TemporaryFile("out")), m_errPath(TemporaryFile("err")), m_limit(options.TimeLimit) {
    std::vector<char*> argv;
    for (const std::string& argument : command) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    // execv needs the closing null; the other entries point into the strings of command.
    argv.push_back(nullptr);
    m_start = std::chrono::steady_clock::now();
    m_pid = ::fork();
    if (m_pid == 0) {
        // Opened before the change of user, since mkstemp makes files that only their owner can
        // open. Exit status 126 means this setup failed, 127 that execv did.
        const int out = ::open(m_outPath.c_str(), O_WRONLY | O_TRUNC);
        const int err = ::open(m_errPath.c_str(), O_WRONLY | O_TRUNC);
        if (out < 0 || err < 0 || ::dup2(out, STDOUT_FILENO) < 0 || ::dup2(err, STDERR_FILENO) < 0) {
            ::_exit(126);
        }
        // Groups go first: after setuid to an ordinary user, the process may no longer change
        // them.
        if (options.Group && (::setgroups(0, nullptr) != 0 || ::setgid(*options.Group) != 0)) {
            ::_exit(126);
        }
        if (options.User && ::setuid(*options.User) != 0) {
            ::_exit(126);
        }
        struct rlimit limit {};
        if (options.OpenFiles && ::getrlimit(RLIMIT_NOFILE, &limit) == 0) {
            limit.rlim_cur = *options.OpenFiles;
            if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) {
                ::_exit(126);
            }
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
}

ChildProcess::~ChildProcess() {
    if (!m_finished) {
        (void)Finish();
    }
    std::remove(m_outPath.c_str());
    std::remove(m_errPath.c_str());
}

ProcessResult ChildProcess::Finish() {
    ProcessResult result;
    // Set before any return, so that the destructor does not wait for the same child again.
    m_finished = true;
    if (m_pid < 0) {
        return result;
    }
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
        if (done == m_pid) {
            break;
        }
        if (done < 0 && errno != EINTR) {
            return result;
        }
        // Time runs from construction, not from this call. A child that has already ended is
        // caught above, so it is not reported as timed out however late Finish is called.
        if (std::chrono::steady_clock::now() - m_start > m_limit) {
            ::kill(m_pid, SIGKILL);
            (void)::waitpid(m_pid, &status, 0);
            result.TimedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    result.Took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_start);
    // An exit with 3 gives 3; a child ended by a signal gives -1.
    result.Status = !result.TimedOut && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.Out = ReadFileText(m_outPath);
    result.Err = ReadFileText(m_errPath);
    return result;
}

ProcessResult RunProcess(const std::vector<std::string>& command, const ProcessOptions& options) {
    ChildProcess child(command, options);
    return child.Finish();
}

uid_t NobodyUser() {
    const passwd* entry = ::getpwnam("nobody");
    return entry != nullptr ? entry->pw_uid : 65534;
}

gid_t NobodyGroup() {
    const group* entry = ::getgrnam("nogroup");
    if (entry == nullptr) {
        // Systems differ in what they call this group, so both names are tried.
        entry = ::getgrnam("nobody");
    }
    return entry != nullptr ? entry->gr_gid : 65534;
}

pid_t SpawnQuietly(const std::vector<std::string>& command) {
    std::vector<char*> argv;
    for (const std::string& argument : command) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // posix_spawn returns its error number, and argv[0] must be a path because PATH is not
    // searched.
    const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

int WaitForExit(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        // A signal handled during the wait interrupts it without the child having ended, so only
        // other errors give up.
        if (errno != EINTR) {
            return -1;
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace fixtures
