#include "editing/engine/change_journal.h"

#include <sys/stat.h>

#include <cerrno>

#include "editing/engine/content_digest.h"
#include "editing/engine/master_date.h"
#include "qfile/file_names.h"

namespace editing {
namespace {

constexpr std::string_view Heading = "BARVANE CHANGE 1";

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
    return qfile::EqualsNoCase(stem, Stem(to)) || qfile::EqualsNoCase(stem, to);
}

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
    return EndsWithNoCase(name, ".JNL") && name.size() > 4;
}

std::string EncodeJournal(const Journal& journal) {
    std::string text(Heading);
    text += "\nprimary " + journal.Primary + "\n";
    for (const JournalStep& step : journal.Steps) {
        text += "rename " + step.From + " " + step.To + " " + std::to_string(step.Size) + " " +
                DigestText(step.Digest) + "\n";
    }
    text += "end " + DigestText(TextDigest(text)) + "\n";
    return text;
}

std::optional<Journal> DecodeJournal(std::string_view text) {
    const std::size_t endAt = text.rfind("end ");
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
    while (!body.empty()) {
        const std::size_t end = body.find('\n');
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        const std::vector<std::string_view> words = Words(body.substr(0, end));
        body.remove_prefix(end + 1);
        if (line == 0) {
            if (words.size() != 3 || words[0] != "BARVANE" || words[1] != "CHANGE" || words[2] != "1") {
                return std::nullopt;
            }
        } else if (line == 1) {
            if (words.size() != 2 || words[0] != "primary" || !IsPlainName(words[1])) {
                return std::nullopt;
            }
            journal.Primary = std::string(words[1]);
        } else {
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
    if (line < 2) {
        return std::nullopt;
    }
    return journal;
}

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
    if (!status.Ok()) {
        return status.Error == StepError::Unsafe ? StepStatus{} : status;
    }
    std::string text(static_cast<std::size_t>(opened.st_size), '\0');
    std::size_t got = 0;
    status = file.ReadAt(reinterpret_cast<std::uint8_t*>(text.data()), text.size(), 0, got);
    if (!status.Ok()) {
        return status;
    }
    text.resize(got);
    journal = DecodeJournal(text);
    return {};
}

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
            if (status.Ok() && SameFile(info, opened) &&
                static_cast<std::uint64_t>(opened.st_size) == step.Size) {
                status = file.Digest(step.Size, digest);
                // A file that cannot be read now may be whole: the journal waits for a later open.
                if (!status.Ok()) {
                    return status;
                }
            } else if (status.Ok()) {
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
        if (files.StatAt(directory.Fd(), step.From, from) == 0 &&
            files.StatAt(directory.Fd(), step.To, to) == 0 && SameFile(from, to)) {
            directory.RemoveWorkingFile(step.From);
        }
        ++done;
    }
    return {};
}

}  // namespace editing
