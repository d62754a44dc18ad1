#pragma once

#include <sys/stat.h>

#include <chrono>
#include <string>

#include "editing/engine/file_steps.h"

// Changes of one portfolio exclude each other by exclusive open-file-description locks (F_OFD_SETLK)
// on the MASTER of the security's directory and on its data file, taken in that order. Such a lock
// belongs to the open file, not to the process, so the library's own opens and closes of the same files
// (the reader's) never release it; it goes when the change closes the file or the process ends, however
// it ends. The locks leave no file behind. Readers take none: they see every file whole, since files
// are only ever replaced by a rename.
namespace editing {

using ChangeClock = std::chrono::steady_clock;

// How long a change waits for another to finish before it gives up.
inline constexpr std::chrono::milliseconds ChangeLockWait{3000};

// Opens file (for reading and writing, which is the check that the user may change it) and locks it,
// waiting until deadline while another change holds it. The file is replaced by every change, so after
// the wait the name may stand for a newer file: it is opened again until the locked file is the one
// the name stands for. Busy when the deadline passes. A file system without such locks gives a warning
// (a change at the same moment would not be noticed) and no lock. locked, when given, is the file's
// status once it is locked (a change that extends it must know its size as the lock found it).
StepStatus OpenAndLock(OpenFile& file, ChangeClock::time_point deadline, std::string& warning,
                       struct stat* locked = nullptr);

}  // namespace editing
