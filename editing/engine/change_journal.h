#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editing/engine/file_steps.h"

// The record of a change that replaces several files as one. Every new file is first written under a
// working name and flushed; then the journal, naming each rename to make with the size and digest of
// the file to be renamed, is written under a working name, flushed and renamed to its own name (so it
// is whole whenever it exists), and the directory is flushed: from then on the change counts as made.
// The renames follow. Whoever finds a journal later (the next open of the portfolio, by a read or a
// change) carries out the renames still to do, each only for a working file that is whole, and
// removes the journal. So after a crash at any point every file of the change is either all old or
// all new. The journal of a change is named after the file it is locked by (F7.DAT: F7.JNL).
namespace editing {

struct JournalStep {
    std::string From;  // a working name (F7.TMP, MASTER.NEW, ...)
    std::string To;    // the file it replaces (F7.DAT, MASTER, ...)
    std::uint64_t Size = 0;
    std::uint64_t Digest = 0;  // ContentDigest::Value of the working file
};

// A data file extended where it lies: Tail written at OldSize and the header record's first bytes set
// to NewHead. Only the bytes it writes change, so it is made again whole from the journal whatever
// part of it reached the disk; the state before it (the first OldSize bytes, OldHead in front) is what
// an undo of it gives back. OldHead and OldLast (the bytes just before OldSize) tell that a file is the
// one the change extended: not its inode, which a drive mounted again (FAT) may number anew.
struct JournalAppend {
    std::string Target;  // F7.DAT, F300.MWD
    std::uint64_t OldSize = 0;
    std::vector<std::uint8_t> OldHead;
    std::vector<std::uint8_t> NewHead;  // as long as OldHead
    std::vector<std::uint8_t> OldLast;
    std::vector<std::uint8_t> Tail;

    std::uint64_t NewSize() const { return OldSize + Tail.size(); }
};

struct Journal {
    std::string Primary;  // the file the change is locked by
    std::vector<JournalStep> Steps;
    // Made before the renames, so that a file the renames put in place (MASTER) never lists bars
    // that are not yet there.
    std::vector<JournalAppend> Appends;
    // When the change was made and what it was (a journal with appends is kept as the record of the
    // states they replaced).
    std::time_t When = 0;
    std::string Verb;
    std::string Text;
};

// The most an append's head and identity bytes hold.
inline constexpr std::size_t MaxJournalHeadBytes = 1024;

// The most a journal holds: a change of every file number of a directory (its data file and backup)
// and of its indexes. A journal past either is not read as one, so no change writes one.
inline constexpr std::size_t MaxJournalSteps = 2 * 65535 + 16;
inline constexpr std::size_t MaxJournalBytes = 32 * 1024 * 1024;

// F7.DAT gives F7.JNL, MASTER gives MASTER.JNL; F7.JNT and MASTER.JNT while it is written.
std::string JournalNameFor(const std::string& primary);
std::string JournalWorkingNameFor(const std::string& primary);
// Whether name is a journal's (ends with ".JNL" in any letter case).
bool IsJournalName(std::string_view name);

std::string EncodeJournal(const Journal& journal);
// nullopt for anything but a whole journal of plain names, each step renaming a working name onto a
// file of its own family (F7.TMP onto F7.DAT, MASTER.NEW onto MASTER), never a name with a "/".
std::optional<Journal> DecodeJournal(std::string_view text);

// Reads and decodes the journal of that name: found is false when there is none; journal is nullopt
// when there is something at the name that is not a whole journal (or a link, or not a file).
StepStatus ReadJournal(const DirectoryHandle& directory, const std::string& name, bool& found,
                       std::optional<Journal>& journal);

// Writes the append's bars and head through file (open for writing), without flushing.
StepStatus WriteJournalAppend(OpenFile& file, const JournalAppend& append);

// Makes each append of the journal that is not yet whole on its file, and flushes the files it wrote.
// A file that is not the one the change extended (another inode, a size outside the change's, head
// or identity bytes of neither state) is named in problems and left alone. done counts the appends made.
StepStatus ApplyJournalAppends(const DirectoryHandle& directory, const Journal& journal,
                               std::vector<std::string>& problems, int& done);

// Carries out the steps whose working file is still there. With verify, a working file is renamed only
// when its size and digest are those the journal gives (others are named in problems and left alone);
// without, the caller vouches for them. done counts the renames made.
StepStatus ApplyJournal(const DirectoryHandle& directory, const Journal& journal, bool verify,
                        std::vector<std::string>& problems, int& done);

}  // namespace editing
