#include "editing/engine/security_states.h"

#include <sys/stat.h>

#include <set>
#include <utility>

#include "editing/engine/appended_states.h"
#include "editing/engine/content_digest.h"
#include "editing/engine/master_date.h"
#include "qfile/file_names.h"

namespace editing {

std::vector<KeptState> ListSecurityStates(const std::string& directoryText, std::uint16_t fileNumber,
                                          const std::string& dataName, const std::string& backupName) {
    const std::string directory = qfile::WithTrailingSlash(directoryText);
    const std::vector<AppendedState> appended =
        dataName.empty() ? std::vector<AppendedState>{} : ListAppendedStates(directory, dataName);
    if (appended.empty()) {
        return ListKeptStates(directory, fileNumber, backupName);
    }
    // As a settle leaves them, so that the steps counted now are the steps the undo takes after it:
    // the newest recorded state becomes F<n>.BAK; an older one the history holds already (kept by a
    // change that stopped short of being made) is not kept again, nor is a backup it holds, and both
    // stay where the history has them.
    const std::vector<KeptState> history = ListKeptStates(directory, fileNumber, {});
    std::set<std::pair<std::uint64_t, std::uint64_t>> held;  // size and digest
    bool backupHeld = false;
    struct stat backup {};
    const bool hasBackup = !backupName.empty() && ::lstat((directory + backupName).c_str(), &backup) == 0 &&
                           S_ISREG(backup.st_mode);
    for (const KeptState& state : history) {
        held.emplace(state.Size, state.Digest);
        struct stat info {};
        backupHeld = backupHeld || (hasBackup && ::lstat(state.Path.c_str(), &info) == 0 &&
                                    info.st_dev == backup.st_dev && info.st_ino == backup.st_ino);
    }
    std::vector<KeptState> states;
    for (const AppendedState& state : appended) {
        std::vector<std::uint8_t> bytes;
        if (!ReadAppendedState(directory, dataName, state, bytes).Ok()) {
            break;
        }
        ContentDigest digest;
        digest.Add(bytes.data(), bytes.size());
        if (!states.empty() && held.contains({digest.Size(), digest.Value()})) {
            continue;
        }
        KeptState kept;
        kept.Path = HiddenFolderOf(directory) + "appended/" + state.Record;
        kept.IsRecorded = true;
        kept.Size = digest.Size();
        kept.Digest = digest.Value();
        kept.When = state.When;
        kept.Verb = state.Verb;
        kept.Text = state.Text;
        states.push_back(std::move(kept));
    }
    if (hasBackup && !backupHeld) {
        const std::vector<KeptState> withBackup = ListKeptStates(directory, fileNumber, backupName);
        if (!withBackup.empty() && withBackup.front().IsBackup) {
            states.push_back(withBackup.front());
        }
    }
    states.insert(states.end(), history.begin(), history.end());
    return states;
}

std::string BackupNameOf(const std::string& directory, const std::string& dataName) {
    const std::string written = SiblingName(dataName, "BAK");
    std::string chosen;
    struct timespec newest {};
    for (const std::string& name : qfile::NamesNoCase(directory, written)) {
        struct stat info {};
        if (::lstat((qfile::WithTrailingSlash(directory) + name).c_str(), &info) != 0 ||
            S_ISDIR(info.st_mode)) {
            continue;
        }
        if (name == written) {
            return name;
        }
        // A backup is made by a rename or a link, which sets its change time.
        const struct timespec& at = info.st_ctim;
        if (chosen.empty() || at.tv_sec > newest.tv_sec ||
            (at.tv_sec == newest.tv_sec && at.tv_nsec > newest.tv_nsec)) {
            chosen = name;
            newest = at;
        }
    }
    return chosen;
}

}  // namespace editing
