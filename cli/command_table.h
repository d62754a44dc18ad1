#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/output.h"
#include "cli/verb_options.h"
#include "qfile/text_encoding.h"

namespace cli {

// Exit statuses of barvane-cli.
inline constexpr int ExitOk = 0;
inline constexpr int ExitFailure = 1;  // the command could not do its work (not found, unreadable)
inline constexpr int ExitUsage = 2;    // the command line itself is wrong

struct Invocation {
    std::vector<std::string> Arguments;          // the positional arguments after the verb, in order
    std::map<std::string, std::string> Options;  // the declared options given: name -> value ("" for a flag)
    std::vector<std::string> Typed;              // everything after the verb as typed, without --encoding
    Output& Out;
    Output& Err;
    const qfile::TextCodec& Names;  // the code page of names and symbols in the files (--encoding)

    // A key typed in UTF-8, in the files' code page; as typed when the code page cannot write it.
    std::string FileKey(const std::string& typed) const;
    // Text from the files (a name, a symbol) as UTF-8, for printing.
    std::string Shown(std::string_view fileText) const;
    // Writes a message that quotes names from the files to standard output, with no control byte of
    // theirs reaching the terminal (PrintableText).
    void Say(std::string_view message) const;
};

// One verb of the tool. A new verb is a file of its own, declared in verbs.h and listed in VerbTable().
// Its options are declared here and nowhere else: the command line is parsed by this declaration
// before Run sees it (an option not declared is refused), and --help, the manual page and the bash
// completion are made from it.
struct Verb {
    const char* Name;
    const char* Positional;  // the placeholders of its positional arguments: "DIR KEY"
    std::vector<OptionDeclaration> Options;
    const char* Summary;  // one line
    const char* Details;  // paragraphs for --help, indented by six
    int (*Run)(const Invocation& invocation);

    // "DIR KEY [--from DATE] [--to DATE]"
    std::string Usage() const { return UsageArguments(Positional, Options); }
};

const std::vector<Verb>& VerbTable();

// An option every verb takes, taken out before the verb's own are read.
struct CommonOption {
    OptionDeclaration Declaration;
    const char* Help;  // paragraphs, indented by six
};
const std::vector<CommonOption>& CommonOptions();

// What a positional placeholder stands for, for the completion: "folder" (DIR), "key" (KEY), "file"
// (CSVFILE) or "text".
const char* PlaceholderKind(std::string_view placeholder);

// The help of the tool, of one verb, and the table of every verb's arguments and options that the
// bash completion reads (barvane-cli --list-options).
void PrintHelp(Output& out);
void PrintVerbHelp(Output& out, const Verb& verb);
void PrintOptionList(Output& out);
void PrintUsageLines(Output& out);

// Runs the tool on its arguments (without the program name); returns the exit status.
int RunCli(std::span<const std::string> arguments, Output& out, Output& err);

// "barvane-cli: " followed by the message, as one line on err.
void PrintError(Output& err, std::string_view message);

}  // namespace cli
