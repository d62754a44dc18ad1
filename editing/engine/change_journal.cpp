/*
 * Turns a journal into lines of text closed by a digest, reads such text back, and carries out the
 * appends and renames it lists. DecodeJournal takes the lines just in the order EncodeJournal
 * writes them and gives up the whole text for one bad line, so the two must change together. The
 * functions that apply a journal examine each file before touching it, which lets them run again
 * on the same journal after a stop midway. A failed status ends such a run; a file that does not
 * match is noted in problems and the run goes on.
 */
#include "editing/engine/change_journal.h"

#include <sys/stat.h>

#include <cerrno>

#include "editing/engine/content_digest.h"
#include "editing/engine/master_date.h"
#include "qfile/file_names.h"

namespace editing {
namespace {

constexpr std::string_view Heading = "BARVANE CHANGE 1";
// A journal with appends or a label: older readers take it for no journal rather than half of one.
constexpr std::string_view ExtendedHeading = "BARVANE CHANGE 2";
// As hexadecimal digits a tail of this size takes 32 MiB, all that MaxJournalBytes allows, so for
// a journal read from disk the limit on the file is reached first.
constexpr std::size_t MaxTailBytes = 16U << 20;

// Names stand unquoted in the journal, where a space ends a word and a newline ends a line, so
// neither may occur in one. The cast matters where char is signed: a byte such as 0xC3 would be
// negative there and count as below the space.
bool IsPlainName(std::string_view name) {
    if (name.empty() || name.size() > 255 || name == "." || name == "..") {
        return false;
    }
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || byte <= ' ' || byte == 127) {
            return false;
        }
    }
    return true;
}

std::string_view Stem(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? name : name.substr(0, dot);
}

bool EndsWithNoCase(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && qfile::EqualsNoCase(text.substr(text.size() - end.size()), end);
}

bool IsWorkingName(std::string_view name) {
    return EndsWithNoCase(name, ".TMP") || EndsWithNoCase(name, ".TMB") || EndsWithNoCase(name, ".NEW");
}

// F7.TMP onto F7.DAT, F7.TMB onto F7.BAK, MASTER.NEW onto MASTER, MASTER.TMB onto MASTER.BAK.
bool SameFamily(std::string_view from, std::string_view to) {
    if (!IsWorkingName(from) || IsWorkingName(to) || IsJournalName(to)) {
        return false;
    }
    const std::string_view stem = Stem(from);
    // The second comparison serves a target with a dot of its own: F7.DAT.TMP has the stem F7.DAT,
    // which equals the target F7.DAT but not that target's stem, F7.
    return qfile::EqualsNoCase(stem, Stem(to)) || qfile::EqualsNoCase(stem, to);
}

// The words are views into line and stay valid only as long as its text does. Two spaces in a row
// give an empty word, but a space at the very end gives none, so callers check the exact count.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    while (!line.empty()) {
        const std::size_t space = line.find(' ');
        words.push_back(line.substr(0, space));
        if (space == std::string_view::npos) {
            break;
        }
        line.remove_prefix(space + 1);
    }
    return words;
}

// Nineteen digits at most: 9999999999999999999 is still below 2^64, so the sum cannot overflow.
// After a false return value may hold part of the number.
bool ReadNumber(std::string_view text, std::uint64_t& value) {
    if (text.empty() || text.size() > 19) {
        return false;
    }
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return true;
}

constexpr char HexDigits[] = "0123456789abcdef";

// Bytes as hexadecimal digits; "-" for none, so that a word is never empty.
std::string HexText(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return "-";
    }
    std::string text(size * 2, '0');
    for (std::size_t i = 0; i < size; ++i) {
        text[2 * i] = HexDigits[data[i] >> 4];
        text[2 * i + 1] = HexDigits[data[i] & 15U];
    }
    return text;
}

std::string HexText(const std::vector<std::uint8_t>& bytes) {
    return HexText(bytes.data(), bytes.size());
}

// The limit most counts bytes, not digits. Capital digits are refused, as HexText writes small
// ones; "-" succeeds with no bytes, so a caller that needs some must check for that itself.
bool ReadHex(std::string_view text, std::vector<std::uint8_t>& bytes, std::size_t most) {
    bytes.clear();
    if (text == "-") {
        return true;
    }
    if (text.empty() || text.size() % 2 != 0 || text.size() / 2 > most) {
        return false;
    }
    const auto digit = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    };
    bytes.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = digit(text[i]);
        const int low = digit(text[i + 1]);
        if (high < 0 || low < 0) {
            return false;
        }
        // "3f" gives high 3 and low 15, so the byte is 3 * 16 + 15 = 63.
        bytes.push_back(static_cast<std::uint8_t>(high << 4 | low));
    }
    return true;
}

// A data file's name (F7.DAT), not a working file's, a journal's or an index's.
bool IsAppendTarget(std::string_view name) {
    return IsPlainName(name) && name.find('.') != std::string_view::npos && !IsWorkingName(name) &&
           !IsJournalName(name);
}

bool ReadAppend(const std::vector<std::string_view>& words, JournalAppend& append) {
    if (words.size() != 7 || words[0] != "append" || !IsAppendTarget(words[1]) ||
        !ReadNumber(words[2], append.OldSize) || !ReadHex(words[3], append.OldHead, MaxJournalHeadBytes) ||
        !ReadHex(words[4], append.NewHead, MaxJournalHeadBytes) ||
        !ReadHex(words[5], append.OldLast, MaxJournalHeadBytes) ||
        !ReadHex(words[6], append.Tail, MaxTailBytes)) {
        return false;
    }
    append.Target = std::string(words[1]);
    // ApplyJournalAppends relies on these: OldSize - OldLast.size() cannot wrap below zero, heads
    // of one length overwrite each other exactly, and the head lies within the old bytes, clear of
    // the tail. With OldSize 1000, an OldLast of 28 bytes is looked for at 972. OldLast may be
    // empty.
    return !append.OldHead.empty() && append.OldHead.size() == append.NewHead.size() &&
           !append.Tail.empty() && append.OldSize >= append.OldHead.size() &&
           append.OldSize >= append.OldLast.size();
}

// Free text goes in as hexadecimal, so a space or newline in it cannot split the line.
std::string LabelWord(const std::string& text) {
    return HexText(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// Seconds since 1970 up to the year 9999.
constexpr std::uint64_t MaxWhen = 253402300799ULL;

bool ReadLabel(const std::vector<std::string_view>& words, Journal& journal) {
    // Everything is read into locals first, so a bad label leaves journal as it was.
    std::uint64_t when = 0;
    std::vector<std::uint8_t> verb;
    std::vector<std::uint8_t> text;
    if (words.size() != 4 || words[0] != "label" || !ReadNumber(words[1], when) || when > MaxWhen ||
        !ReadHex(words[2], verb, 256) || !ReadHex(words[3], text, 4096)) {
        return false;
    }
    journal.When = static_cast<std::time_t>(when);
    journal.Verb.assign(verb.begin(), verb.end());
    journal.Text.assign(text.begin(), text.end());
    return true;
}

std::uint64_t TextDigest(std::string_view text) {
    ContentDigest digest;
    digest.Add(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    return digest.Value();
}

}  // namespace

std::string JournalNameFor(const std::string& primary) {
    return SiblingName(primary, "JNL");
}

std::string JournalWorkingNameFor(const std::string& primary) {
    return SiblingName(primary, "JNT");
}

bool IsJournalName(std::string_view name) {
    // The length test leaves out a bare ".JNL", which has nothing in front of the ending.
    return EndsWithNoCase(name, ".JNL") && name.size() > 4;
}

// Checks nothing itself: names, sizes, counts and label lengths must already be within what
// DecodeJournal accepts, or the text cannot be read back.
std::string EncodeJournal(const Journal& journal) {
    const bool extended =
        !journal.Appends.empty() || journal.When != 0 || !journal.Verb.empty() || !journal.Text.empty();
    std::string text(extended ? ExtendedHeading : Heading);
    text += "\nprimary " + journal.Primary + "\n";
    if (extended) {
        // ReadNumber knows no minus sign, so a time before 1970 is written as 0.
        text += "label " + std::to_string(journal.When < 0 ? 0 : journal.When) + " " +
                LabelWord(journal.Verb) + " " + LabelWord(journal.Text) + "\n";
    }
    for (const JournalAppend& append : journal.Appends) {
        text += "append " + append.Target + " " + std::to_string(append.OldSize) + " " +
                HexText(append.OldHead) + " " + HexText(append.NewHead) + " " + HexText(append.OldLast) +
                " " + HexText(append.Tail) + "\n";
    }
    // Renames follow the appends because DecodeJournal refuses an append line once it has read a
    // rename.
    for (const JournalStep& step : journal.Steps) {
        text += "rename " + step.From + " " + step.To + " " + std::to_string(step.Size) + " " +
                DigestText(step.Digest) + "\n";
    }
    // The digest is taken before this line is added, so it covers the text up to and including the
    // newline in front of "end".
    text += "end " + DigestText(TextDigest(text)) + "\n";
    return text;
}

std::optional<Journal> DecodeJournal(std::string_view text) {
    const std::size_t endAt = text.rfind("end ");
    // The word "append" also contains "end ", so in a text cut short the last match may lie inside
    // an append line; the newline test catches that. The length allows exactly the 4 characters of
    // "end ", 16 digits and a newline, with nothing after them.
    if (endAt == std::string_view::npos || (endAt > 0 && text[endAt - 1] != '\n') ||
        text.size() != endAt + 4 + 16 + 1 || text.back() != '\n') {
        return std::nullopt;
    }
    std::uint64_t sealed = 0;
    if (!ParseDigestText(std::string(text.substr(endAt + 4, 16)), sealed) ||
        sealed != TextDigest(text.substr(0, endAt))) {
        return std::nullopt;
    }
    Journal journal;
    std::string_view body = text.substr(0, endAt);
    int line = 0;
    bool extended = false;
    while (!body.empty()) {
        const std::size_t end = body.find('\n');
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        const std::vector<std::string_view> words = Words(body.substr(0, end));
        body.remove_prefix(end + 1);
        // The position of a line decides what it must be: heading, primary, then a label if the
        // heading is the extended one. Only after these does the first word choose between append
        // and rename.
        if (line == 0) {
            if (words.size() != 3 || words[0] != "BARVANE" || words[1] != "CHANGE" ||
                (words[2] != "1" && words[2] != "2")) {
                return std::nullopt;
            }
            extended = words[2] == "2";
        } else if (line == 1) {
            if (words.size() != 2 || words[0] != "primary" || !IsPlainName(words[1])) {
                return std::nullopt;
            }
            journal.Primary = std::string(words[1]);
        } else if (extended && line == 2) {
            if (!ReadLabel(words, journal)) {
                return std::nullopt;
            }
        } else if (extended && !words.empty() && words[0] == "append") {
            JournalAppend append;
            if (!journal.Steps.empty() || !ReadAppend(words, append) ||
                journal.Appends.size() >= MaxJournalSteps) {
                return std::nullopt;
            }
            journal.Appends.push_back(std::move(append));
        } else {
            // Whatever is left must be a rename, so a blank line, an unknown word or an append
            // under the plain heading ends here with nullopt.
            JournalStep step;
            if (words.size() != 5 || words[0] != "rename" || !IsPlainName(words[1]) ||
                !IsPlainName(words[2]) || !SameFamily(words[1], words[2]) ||
                !ReadNumber(words[3], step.Size) || !ParseDigestText(std::string(words[4]), step.Digest) ||
                journal.Steps.size() >= MaxJournalSteps) {
                return std::nullopt;
            }
            step.From = std::string(words[1]);
            step.To = std::string(words[2]);
            journal.Steps.push_back(std::move(step));
        }
        ++line;
    }
    // Appends and renames may be missing, the fixed lines may not: an empty body leaves line at 0,
    // a lone heading at 1.
    if (line < (extended ? 3 : 2)) {
        return std::nullopt;
    }
    return journal;
}

// A failed status means that it could not be told what is at the name; a caller must not take it
// for "no journal". Something that is there but unusable gives an Ok status with found true and no
// journal.
StepStatus ReadJournal(const DirectoryHandle& directory, const std::string& name, bool& found,
                       std::optional<Journal>& journal) {
    found = false;
    journal.reset();
    FileLayer& files = directory.Files();
    struct stat info {};
    if (files.StatAt(directory.Fd(), name, info) != 0) {
        if (errno == ENOENT) {
            return {};
        }
        return StepFailedErrno(StepError::ReadFailed, "cannot examine " + name);
    }
    found = true;
    if (!S_ISREG(info.st_mode) || static_cast<std::uint64_t>(info.st_size) > MaxJournalBytes) {
        return {};
    }
    OpenFile file(directory, name);
    StepStatus status = file.OpenRead();
    struct stat opened {};
    if (status.Ok()) {
        status = file.StatRegular(opened);
    }
    // Unsafe counts as something that is not a journal, so it is reported through found and not as
    // a failure to read.
    if (!status.Ok()) {
        return status.Error == StepError::Unsafe ? StepStatus{} : status;
    }
    std::string text(static_cast<std::size_t>(opened.st_size), '\0');
    std::size_t got = 0;
    status = file.ReadAt(reinterpret_cast<std::uint8_t*>(text.data()), text.size(), 0, got);
    if (!status.Ok()) {
        return status;
    }
    // Fewer bytes than examined may come back; the zeros left in the buffer are not part of the
    // text.
    text.resize(got);
    journal = DecodeJournal(text);
    return {};
}

namespace {

// False alone does not mean that the bytes differ: after a failed read it is false too, with the
// error in status, so callers look at status before they judge the file. A short read counts as a
// difference.
bool BytesAt(OpenFile& file, std::uint64_t offset, const std::vector<std::uint8_t>& expected,
             StepStatus& status) {
    std::vector<std::uint8_t> found(expected.size());
    std::size_t got = 0;
    status = file.ReadAt(found.data(), found.size(), offset, got);
    return status.Ok() && got == found.size() && found == expected;
}

StepStatus WriteAllAt(FileLayer& files, int fd, const std::string& name,
                      const std::vector<std::uint8_t>& bytes, std::uint64_t offset) {
    std::size_t done = 0;
    // One write may take fewer bytes than asked, so the loop goes on from done. A write of 0 bytes
    // sets no errno; EIO stands in for it, which also keeps the loop from running forever.
    while (done < bytes.size()) {
        const ssize_t n =
            files.WriteAt(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (n <= 0) {
            if (n == 0) {
                errno = EIO;
            }
            return StepFailedErrno(StepError::WriteFailed, "cannot write " + name);
        }
        done += static_cast<std::size_t>(n);
    }
    return {};
}

}  // namespace

// Both writes go to fixed offsets, never to the current end of the file, so doing them again over
// a half-made append gives the same bytes and not a second tail.
StepStatus WriteJournalAppend(OpenFile& file, const JournalAppend& append) {
    FileLayer& files = file.Directory().Files();
    // The bars first, then the count that takes them in: a reader meanwhile sees the old bars.
    StepStatus status = WriteAllAt(files, file.Fd(), file.Name(), append.Tail, append.OldSize);
    if (status.Ok()) {
        status = WriteAllAt(files, file.Fd(), file.Name(), append.NewHead, 0);
    }
    return status;
}

StepStatus ApplyJournalAppends(const DirectoryHandle& directory, const Journal& journal,
                               std::vector<std::string>& problems, int& done) {
    FileLayer& files = directory.Files();
    for (const JournalAppend& append : journal.Appends) {
        OpenFile file(directory, append.Target);
        StepStatus status = file.OpenReadWrite();
        struct stat info {};
        if (status.Ok()) {
            status = file.StatRegular(info);
        }
        // A read failure may pass, so it stops the run and leaves the append to be tried again.
        // Other failures make ours false below and end in problems.
        if (status.Error == StepError::ReadFailed) {
            return status;
        }
        const auto size = static_cast<std::uint64_t>(info.st_size);
        // An interrupted write can leave any length between the two: with OldSize 1000 and a tail
        // of 56 bytes, 1000 to 1056 is accepted. A longer file has been extended by something
        // else.
        const bool ours = status.Ok() && size >= append.OldSize && size <= append.NewSize();
        bool oldHead = false;
        bool newHead = false;
        bool known = false;
        if (ours) {
            oldHead = BytesAt(file, 0, append.OldHead, status);
            // If both heads are equal, the file counts as having the old one and the append is
            // simply written again.
            newHead = !oldHead && status.Ok() && BytesAt(file, 0, append.NewHead, status);
            known =
                status.Ok() && BytesAt(file, append.OldSize - append.OldLast.size(), append.OldLast, status);
            // A file that cannot be read now may be ours: the journal waits for a later open.
            if (!status.Ok()) {
                return status;
            }
        }
        if (!ours || !(oldHead || newHead) || !known) {
            problems.push_back(append.Target +
                               " is not the file the interrupted change extended; it was left as it is");
            continue;
        }
        // The size and the new head alone do not prove the tail: after a crash the file may have
        // its full length without all its bytes, so the tail is compared as well.
        if (newHead && size == append.NewSize() && BytesAt(file, append.OldSize, append.Tail, status)) {
            continue;  // made before the interruption
        }
        if (!status.Ok()) {
            return status;
        }
        status = WriteJournalAppend(file, append);
        if (status.Ok() && files.Truncate(file.Fd(), static_cast<off_t>(append.NewSize())) != 0) {
            status = StepFailedErrno(StepError::WriteFailed, "cannot set the size of " + append.Target);
        }
        // The flush precedes the count and the Ok status, so a caller that drops the journal on
        // success does not lose the only copy of bytes still in memory.
        if (status.Ok() && files.Sync(file.Fd()) != 0) {
            status = StepFailedErrno(StepError::WriteFailed, "cannot flush " + append.Target + " to disk");
        }
        if (!status.Ok()) {
            return status;
        }
        ++done;
    }
    return {};
}

// Steps run in the journal's order, and one refused by verify does not hold back those after it.
// The directory is not flushed here.
StepStatus ApplyJournal(const DirectoryHandle& directory, const Journal& journal, bool verify,
                        std::vector<std::string>& problems, int& done) {
    FileLayer& files = directory.Files();
    for (const JournalStep& step : journal.Steps) {
        struct stat info {};
        if (files.StatAt(directory.Fd(), step.From, info) != 0) {
            if (errno == ENOENT) {
                continue;  // renamed before the interruption
            }
            return StepFailedErrno(StepError::ReadFailed, "cannot examine " + step.From);
        }
        if (verify) {
            OpenFile file(directory, step.From);
            StepStatus status = file.OpenRead();
            struct stat opened {};
            if (status.Ok()) {
                status = file.StatRegular(opened);
            }
            if (status.Error == StepError::ReadFailed) {
                return status;
            }
            ContentDigest digest;
            // SameFile makes sure that the file opened is the one examined under the name, and a
            // wrong size is settled without reading the contents.
            if (status.Ok() && SameFile(info, opened) &&
                static_cast<std::uint64_t>(opened.st_size) == step.Size) {
                status = file.Digest(step.Size, digest);
                // A file that cannot be read now may be whole: the journal waits for a later open.
                if (!status.Ok()) {
                    return status;
                }
            } else if (status.Ok()) {
                // This text is not shown to anyone; the failed status just leads to the entry in
                // problems below.
                status = StepFailed(StepError::ChangedElsewhere, "its size differs");
            }
            if (!status.Ok() || digest.Value() != step.Digest || digest.Size() != step.Size) {
                problems.push_back(step.From +
                                   " does not hold what the interrupted change wrote; it was not "
                                   "put in place of " +
                                   step.To);
                continue;
            }
        }
        if (files.Rename(directory.Fd(), step.From, step.To) != 0) {
            if (errno == ENOENT) {
                continue;  // renamed meanwhile by the change itself
            }
            return StepFailedErrno(StepError::RenameFailed, "cannot rename " + step.From + " to " + step.To);
        }
        // A rename between two names of one file (a backup that was a second name of the data file)
        // does nothing: the working name goes by itself then.
        struct stat from {};
        struct stat to {};
        // After an ordinary rename From is gone, so the first StatAt fails and nothing is removed.
        if (files.StatAt(directory.Fd(), step.From, from) == 0 &&
            files.StatAt(directory.Fd(), step.To, to) == 0 && SameFile(from, to)) {
            directory.RemoveWorkingFile(step.From);
        }
        ++done;
    }
    return {};
}

}  // namespace editing
