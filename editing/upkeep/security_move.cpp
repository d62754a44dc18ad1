/*
 * Moves a security between two portfolios as a copy followed by a removal, with a note in both
 * hidden folders while the move is under way. MoveSecurity plans the copy, writes the two notes,
 * applies the copy's writes, has RemoveSecurity take the source's records out and then clears the
 * notes. InterruptedMoves reads the notes back later and compares them with the indexes of both
 * ends, to tell a half-made move from one that finished or never got as far as the copy.
 */
#include "editing/upkeep/security_move.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>

#include "editing/engine/file_steps.h"
#include "editing/engine/portfolio_change.h"
#include "qfile/file_names.h"
#include "qfile/portfolio_index.h"
#include "qfile/posix_file.h"

namespace editing {
namespace {

constexpr std::string_view NoteHeading = "BARVANE MOVE 1";

struct MoveNote {
    std::string From;
    std::uint16_t FromNumber = 0;
    std::string To;
    std::uint16_t ToNumber = 0;
    std::string Symbol;
};

// The number stands before the folder because a folder name may hold spaces: "FROM 12 /data/My
// Stocks/" splits at the first space after the number. The last line ends with a line break too,
// which ParseNote insists on.
std::string NoteText(const MoveNote& note) {
    return std::string(NoteHeading) + "\nFROM " + std::to_string(note.FromNumber) + " " + note.From +
           "\nTO " + std::to_string(note.ToNumber) + " " + note.To + "\nSYMBOL " + note.Symbol + "\n";
}

std::optional<MoveNote> ParseNote(std::string_view text) {
    MoveNote note;
    // Takes the next line off the front of text, so the calls below must come in the note's order.
    // Text without a line break gives nullopt, so a note cut off in mid-line does not parse.
    const auto line = [&text]() -> std::optional<std::string_view> {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        const std::string_view found = text.substr(0, end);
        text.remove_prefix(end + 1);
        return found;
    };
    const auto place = [&](std::string_view word, std::uint16_t& number, std::string& directory) {
        std::optional<std::string_view> found = line();
        if (!found || !found->starts_with(word)) {
            return false;
        }
        std::string_view rest = found->substr(word.size());
        const std::size_t space = rest.find(' ');
        // FileNumberKey wants a key, so the digits get an "@" in front: "12" is handed over as
        // "@12".
        const std::optional<std::uint16_t> parsed =
            space == std::string_view::npos ? std::nullopt
                                            : qfile::FileNumberKey("@" + std::string(rest.substr(0, space)));
        if (!parsed) {
            return false;
        }
        number = *parsed;
        directory = std::string(rest.substr(space + 1));
        return !directory.empty();
    };
    if (line() != NoteHeading || !place("FROM ", note.FromNumber, note.From) ||
        !place("TO ", note.ToNumber, note.To)) {
        return std::nullopt;
    }
    const std::optional<std::string_view> symbol = line();
    if (!symbol || !symbol->starts_with("SYMBOL ") || !text.empty()) {
        return std::nullopt;
    }
    note.Symbol = std::string(symbol->substr(7));
    return note;
}

std::string MovesFolderOf(const std::string& directory) {
    return HiddenFolderOf(directory) + "moves/";
}

// A note may be read by a run started in another working folder, so it holds absolute paths:
// "./a/../b" seen from /data becomes "/data/b/".
std::string Absolute(const std::string& directory) {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::absolute(directory, error);
    return qfile::WithTrailingSlash(error ? directory : path.lexically_normal().string());
}

StepStatus MakeFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
        return StepFailedErrno(StepError::WriteFailed, "cannot make the folder " + path);
    }
    return {};
}

// Only an unlink that fails for another reason than a missing note adds to problem. The folder is
// synced afterwards so that the removal itself reaches the disk.
void RemoveNote(const std::string& folder, const std::string& name, FileLayer& files, std::string& problem) {
    const int fd = files.OpenDirectory(folder);
    if (fd < 0) {
        return;
    }
    if (files.Unlink(fd, name) != 0 && errno != ENOENT) {
        AppendNote(problem, "the note " + folder + name + " cannot be removed: " + std::strerror(errno));
    } else {
        files.Sync(fd);
    }
    files.Close(fd);
}

StepStatus WriteNote(const std::string& folder, const std::string& name, const std::string& text,
                     FileLayer& files) {
    // Cuts "moves/" off the end to get the hidden folder, which must exist before its subfolder
    // can be made; folder therefore has to come from MovesFolderOf.
    StepStatus status = MakeFolder(folder.substr(0, folder.size() - std::string("moves/").size()));
    if (status.Ok()) {
        status = MakeFolder(folder);
    }
    if (!status.Ok()) {
        return status;
    }
    std::string ignored;
    // The note goes in as a new file, so one left by an earlier move of the same number is taken
    // away first.
    RemoveNote(folder, name, files, ignored);
    const ChangeOutcome written = ApplyFileWrites(
        folder, {{name, std::vector<std::uint8_t>(text.begin(), text.end()), true, std::nullopt, {}}}, files);
    return written.Status;
}

// Whether directory's indexes list number with symbol.
bool Lists(const std::string& directory, std::uint16_t number, const std::string& symbol) {
    // The symbol is compared as well as the number, so that another security that has the number
    // by now does not pass for the moved one.
    qfile::PortfolioIndex index;
    if (qfile::Failed(qfile::ReadPortfolioIndex(directory, index))) {
        return false;
    }
    for (const qfile::SecurityEntry& listed : index.Securities) {
        if (!listed.IsSubdirectory() && listed.FileNumber() == number &&
            qfile::EqualsNoCase(listed.Symbol, symbol)) {
            return true;
        }
    }
    return false;
}

// The prefix keeps the two ends apart: out-F12 and in-F12 can lie in one folder without one
// overwriting the other.
std::string OutName(std::uint16_t number) {
    return "out-F" + std::to_string(number);
}
std::string InName(std::uint16_t number) {
    return "in-F" + std::to_string(number);
}

}  // namespace

MoveOutcome MoveSecurity(const std::string& directory, const std::string& key, const std::string& toDirectory,
                         FileLayer& files, const std::function<void()>& between) {
    MoveOutcome outcome;
    outcome.Copy.Plan = PlanCopy(directory, key, toDirectory, {});
    const CopyPlan& plan = outcome.Copy.Plan;
    if (!plan.Ok()) {
        return outcome;
    }
    if (Absolute(plan.SourceDirectory) == Absolute(plan.Directory)) {
        outcome.Copy.Plan.Errors.push_back(key + " is in " + plan.Directory + " already");
        return outcome;
    }
    MoveNote note{Absolute(plan.SourceDirectory), plan.Source.FileNumber(), Absolute(plan.Directory),
                  plan.FileNumber, plan.SourceSymbol};
    // Notes are read line by line, so a line break inside a field would shift what follows and the
    // note could not be read back.
    if (note.From.find('\n') != std::string::npos || note.To.find('\n') != std::string::npos ||
        note.Symbol.find('\n') != std::string::npos) {
        outcome.Copy.Plan.Errors.push_back("a folder name with a line break cannot be moved between");
        return outcome;
    }
    const std::string text = NoteText(note);
    const std::string fromFolder = MovesFolderOf(plan.SourceDirectory);
    const std::string toFolder = MovesFolderOf(plan.Directory);
    // Both notes are written before either portfolio's indexes or data change. If one fails, the
    // source's note is taken back and the move ends with nothing copied.
    for (const auto& [folder, name] :
         {std::pair{fromFolder, OutName(note.FromNumber)}, std::pair{toFolder, InName(note.ToNumber)}}) {
        const StepStatus written = WriteNote(folder, name, text, files);
        if (!written.Ok()) {
            outcome.NoteProblem = "the note of the move cannot be written: " + written.Reason;
            std::string ignored;
            RemoveNote(fromFolder, OutName(note.FromNumber), files, ignored);
            return outcome;
        }
    }
    const auto clearNotes = [&] {
        RemoveNote(toFolder, InName(note.ToNumber), files, outcome.NoteProblem);
        RemoveNote(fromFolder, OutName(note.FromNumber), files, outcome.NoteProblem);
    };

    const ChangeOutcome copied = ApplyFileWrites(plan.Directory, plan.Writes, files);
    if (!copied.Ok()) {
        outcome.Copy.Reason = copied.Status.Reason;
        clearNotes();
        return outcome;
    }
    outcome.Copy.Warning = copied.Warning;
    outcome.Copied = true;
    if (between) {
        between();
    }
    // Addressed by the folder that lists the security and by its file number, not by the caller's
    // directory and key, so it is the security that was copied.
    outcome.Remove = RemoveSecurity(plan.SourceDirectory, qfile::FileNumberKeyText(note.FromNumber), files);
    if (!outcome.Remove.Ok()) {
        // The security is in both portfolios: the notes stay and say so.
        return outcome;
    }
    outcome.Removed = true;
    clearNotes();
    return outcome;
}

std::vector<std::string> InterruptedMoves(const std::string& directory, FileLayer& files) {
    std::vector<std::string> found;
    const std::string folder = MovesFolderOf(directory);
    std::error_code error;
    // Names are gathered before any note is looked at, because RemoveNote deletes from this same
    // folder and would disturb a running iteration. A missing folder sets error and leaves the
    // list empty.
    std::vector<std::string> names;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        names.push_back(it->path().filename().string());
    }
    for (const std::string& name : names) {
        if (!name.starts_with("out-F") && !name.starts_with("in-F")) {
            continue;
        }
        const qfile::PosixFile file = qfile::OpenRegularFile(folder + name);
        if (!file.IsOpen() || file.Size() > 64 * 1024) {
            continue;
        }
        std::string text(static_cast<std::size_t>(file.Size()), '\0');
        if (!file.ReadWholeAt(0, text.data(), text.size())) {
            continue;
        }
        const std::optional<MoveNote> note = ParseNote(text);
        if (!note) {
            continue;
        }
        // Both ends listing it means the copy was made and the removal was not. If only the source
        // lists it, the copy is not there; if only the target does, the removal was made and just
        // the note was left. The note then has nothing to report and goes.
        if (Lists(note->From, note->FromNumber, note->Symbol) &&
            Lists(note->To, note->ToNumber, note->Symbol)) {
            found.push_back("a move of " + note->Symbol + " from " + note->From + " to " + note->To +
                            " was cut short: it is in both portfolios (" +
                            qfile::FileNumberKeyText(note->FromNumber) + " in " + note->From + ", " +
                            qfile::FileNumberKeyText(note->ToNumber) + " in " + note->To +
                            "); barvane-cli remove " + note->From + " " +
                            qfile::FileNumberKeyText(note->FromNumber) + " finishes it");
        } else {
            std::string ignored;
            RemoveNote(folder, name, files, ignored);
        }
    }
    return found;
}

}  // namespace editing
