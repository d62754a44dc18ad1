#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/output.h"
#include "qfile/text_encoding.h"

namespace cli {

// Exit statuses of barvane-cli.
inline constexpr int ExitOk = 0;
inline constexpr int ExitFailure = 1;  // the command could not do its work (not found, unreadable)
inline constexpr int ExitUsage = 2;    // the command line itself is wrong

struct Invocation {
    std::vector<std::string> Arguments;  // after the verb, without --encoding
    Output& Out;
    Output& Err;
    const qfile::TextCodec& Names;  // the code page of names and symbols in the files (--encoding)

    // A key typed in UTF-8, in the files' code page; as typed when the code page cannot write it.
    std::string FileKey(const std::string& typed) const;
    // Text from the files (a name, a symbol) as UTF-8, for printing.
    std::string Shown(std::string_view fileText) const;
};

// One verb of the tool. A new verb is a file of its own, declared in verbs.h and listed in VerbTable().
struct Verb {
    const char* Name;
    const char* Arguments;  // for the usage line: "DIR KEY"
    const char* Summary;    // one line
    const char* Details;    // paragraphs for --help
    int (*Run)(const Invocation& invocation);
};

const std::vector<Verb>& VerbTable();

// Runs the tool on its arguments (without the program name); returns the exit status.
int RunCli(std::span<const std::string> arguments, Output& out, Output& err);

// "barvane-cli: " followed by the message, as one line on err.
void PrintError(Output& err, std::string_view message);

}  // namespace cli
