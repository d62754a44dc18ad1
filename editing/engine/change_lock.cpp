/*
 * Opens a file and takes its lock for a change, trying again every 20 milliseconds until the
 * deadline while another holder has it. Where locking itself fails, the file is handed back open
 * but unlocked, with a warning.
 */
#include "editing/engine/change_lock.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace editing {

StepStatus OpenAndLock(OpenFile& file, ChangeClock::time_point deadline, std::string& warning,
                       struct stat* locked) {
    FileLayer& files = file.Directory().Files();
    for (;;) {
        StepStatus status = file.OpenReadWrite();
        if (!status.Ok()) {
            return status;
        }
        bool held = true;
        if (files.Lock(file.Fd()) != 0) {
            const int error = errno;
            if (error != EAGAIN && error != EACCES && error != EWOULDBLOCK) {
                warning = "cannot lock " + file.Name() + " (" + std::strerror(error) +
                          "): another change made at the same moment would not be noticed";
                held = false;
            } else {
                file.Close();
                // The deadline is looked at after a failed attempt, so even one already past
                // allows a first try.
                if (ChangeClock::now() >= deadline) {
                    return StepFailed(StepError::Busy, "another change of " + file.Name() +
                                                           " is in progress (another Barvane window or "
                                                           "command); try again when it has finished");
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                continue;
            }
        }
        // Examined once locked: what the change reads from here on is what it changes.
        struct stat info {};
        status = file.StatRegular(info);
        if (!status.Ok()) {
            file.Close();
            return status;
        }
        if (locked != nullptr) {
            *locked = info;
        }
        // The change that held the lock may have put a new file in place meanwhile.
        struct stat named {};
        // A rename can give the name to a new file while the lock stays with the old one, and
        // writing there would be lost. So the name must still lead to the locked file, or it is
        // opened afresh.
        if (!held ||
            (files.StatAt(file.Directory().Fd(), file.Name(), named) == 0 && SameFile(named, info))) {
            return {};
        }
        file.Close();
    }
}

}  // namespace editing
