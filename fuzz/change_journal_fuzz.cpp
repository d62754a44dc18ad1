// A journal's text, as the next open of a portfolio finds it after a crash: DecodeJournal must take
// any bytes. The input is sealed as a whole journal is (its "end" line and digest), so that the
// reading of every line is reached, not only the check of the seal. A journal it accepts names only
// plain names, and written out again it reads back the same.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "editing/engine/change_journal.h"
#include "editing/engine/content_digest.h"

namespace {

std::string Sealed(std::string_view body) {
    editing::ContentDigest digest;
    digest.Add(reinterpret_cast<const std::uint8_t*>(body.data()), body.size());
    return std::string(body) + "end " + editing::DigestText(digest.Value()) + "\n";
}

bool Same(const editing::Journal& a, const editing::Journal& b) {
    if (a.Primary != b.Primary || a.When != b.When || a.Verb != b.Verb || a.Text != b.Text ||
        a.Steps.size() != b.Steps.size() || a.Appends.size() != b.Appends.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.Steps.size(); ++i) {
        const editing::JournalStep& x = a.Steps[i];
        const editing::JournalStep& y = b.Steps[i];
        if (x.From != y.From || x.To != y.To || x.Size != y.Size || x.Digest != y.Digest) {
            return false;
        }
    }
    for (std::size_t i = 0; i < a.Appends.size(); ++i) {
        const editing::JournalAppend& x = a.Appends[i];
        const editing::JournalAppend& y = b.Appends[i];
        if (x.Target != y.Target || x.OldSize != y.OldSize || x.OldHead != y.OldHead ||
            x.NewHead != y.NewHead || x.OldLast != y.OldLast || x.Tail != y.Tail) {
            return false;
        }
    }
    return true;
}

bool PlainName(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos && name != "." && name != "..";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    for (const std::string& text : {std::string(body), Sealed(body)}) {
        const std::optional<editing::Journal> journal = editing::DecodeJournal(text);
        if (!journal) {
            continue;
        }
        if (!PlainName(journal->Primary)) {
            std::abort();
        }
        for (const editing::JournalStep& step : journal->Steps) {
            if (!PlainName(step.From) || !PlainName(step.To)) {
                std::abort();
            }
        }
        for (const editing::JournalAppend& append : journal->Appends) {
            if (!PlainName(append.Target) || append.OldHead.size() != append.NewHead.size() ||
                append.Tail.empty() || append.OldSize < append.OldHead.size()) {
                std::abort();
            }
        }
        const std::optional<editing::Journal> again =
            editing::DecodeJournal(editing::EncodeJournal(*journal));
        if (!again || !Same(*journal, *again)) {
            std::abort();
        }
    }
    return 0;
}
