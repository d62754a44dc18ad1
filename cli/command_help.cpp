/*
 * Builds the tool's help pages and the tab-separated listing by walking VerbTable() and
 * CommonOptions(), so a verb added to the table turns up in all of them without a change here.
 * PrintHelp embeds the lines of PrintUsageLines, which also follow a wrong command line, while
 * PrintVerbHelp describes one verb. PrintOptionList gives the same declarations in a form for
 * programs. The functions keep no state and leave the flush to RunCli, which turns its result into
 * the exit status.
 */
#include <string>
#include <string_view>

#include "cli/command_table.h"

// --help and --list-options, both written from the verb table.
namespace cli {
namespace {

constexpr const char* Program = "barvane-cli";
// Six blanks, the indent that Verb::Details is written with. Dedented takes off exactly this much,
// so the two must change together.
constexpr std::string_view DetailIndent = "      ";

// These words are the KIND column of --list-options, so renaming one changes what the completion
// reads. The return after the switch covers a value that has no case.
const char* KindName(ValueKind kind) {
    switch (kind) {
        case ValueKind::Flag:
            return "flag";
        case ValueKind::Text:
            return "text";
        case ValueKind::Folder:
            return "folder";
        case ValueKind::File:
            return "file";
        case ValueKind::Choice:
            return "choice";
        case ValueKind::ChoiceList:
            return "list";
    }
    return "text";
}

// The separator goes in only once text holds something: {"a", "b"} with " " gives "a b", and an
// empty list gives an empty string.
std::string Joined(const std::vector<std::string>& words, const char* separator) {
    std::string text;
    for (const std::string& word : words) {
        text += (text.empty() ? "" : separator) + word;
    }
    return text;
}

// The lines of text without the indent every detail line has, for the help of one verb.
std::string Dedented(std::string_view text) {
    std::string out;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Matches at the start of the line only. A line indented by eight keeps two blanks, so
        // nested paragraphs stay nested, and a line with less than the full indent is kept as it
        // is.
        if (line.rfind(DetailIndent, 0) == 0) {
            line.remove_prefix(DetailIndent.size());
        }
        out.append(line);
        // The last line gets a line end even if text had none: "a\nb" becomes "a\nb\n". A text
        // that already ends in one gains no empty line, as the loop stops when nothing is left.
        out.push_back('\n');
        if (end == std::string_view::npos) {
            break;
        }
        // Steps over the line end too. The break above must come first, because npos + 1 wraps to
        // 0 and the loop would then never advance.
        text.remove_prefix(end + 1);
    }
    return out;
}

// Writes the five fields of an option line. The choices share the last field, parted by blanks, so
// a choice must not contain one. Without choices the field is empty but its tab is still written,
// which keeps the number of fields constant.
void WriteOptionLine(Output& out, const char* verb, const OptionDeclaration& option) {
    out.Write(std::string("option\t") + verb + "\t--" + option.Name + "\t" + KindName(option.Kind) + "\t" +
              Joined(option.Choices, " ") + "\n");
}

}  // namespace

// Compares the whole placeholder, letter case and the dots of "SOURCE..." included. A placeholder
// not named here counts as "text", so a new one for a file or folder has to be added.
const char* PlaceholderKind(std::string_view placeholder) {
    if (placeholder == "DIR" || placeholder == "FOLDER") {
        return "folder";
    }
    if (placeholder == "KEY") {
        return "key";
    }
    if (placeholder == "CSVFILE" || placeholder == "FILE" || placeholder == "SOURCE...") {
        return "file";
    }
    return "text";
}

void PrintUsageLines(Output& out) {
    out.Write("Usage:\n");
    for (const Verb& verb : VerbTable()) {
        out.Write(std::string("  ") + Program + " " + verb.Name + " " + verb.Usage() + "\n");
    }
    out.Write(std::string("  ") + Program + " --help [COMMAND]\n");
    out.Write(std::string("  ") + Program + " --version\n");
    out.Write(std::string("  ") + Program + " --list-options\n");
}

void PrintHelp(Output& out) {
    out.Write(std::string(Program) +
              " - read and repair MetaStock and CompuTrac portfolios from the command line\n"
              "It reads and writes the indexes MASTER, EMASTER and XMASTER and the data files F<n>.DAT,\n"
              "F<n>.MWD and F<n>.DOP. Every command that changes a file keeps the data as it was in a\n"
              "backup (F<n>.BAK, MASTER.BAK); one that would change nothing writes nothing.\n\n");
    PrintUsageLines(out);
    out.Write("\nCommands:\n");
    for (const Verb& verb : VerbTable()) {
        // The summary is indented here by six to line up with Details, which already carry that
        // indent and are written unchanged.
        out.Write(std::string("\n  ") + verb.Name + " " + verb.Usage() + "\n      " + verb.Summary + "\n");
        out.Write(verb.Details);
    }
    out.Write("\nOptions:\n");
    // The common options are described once here instead of under each verb.
    for (const CommonOption& option : CommonOptions()) {
        out.Write("  " + OptionUsage(option.Declaration) + "\n");
        out.Write(option.Help);
    }
    // This description of the listing is plain text: keep it in step by hand with PrintOptionList,
    // WriteOptionLine, KindName and PlaceholderKind.
    out.Write(
        "  --version\n"
        "      Print the program's name and version and exit.\n"
        "  --list-options\n"
        "      Print every command's arguments and options, one a line with tab-separated fields (what\n"
        "      the bash completion reads): \"verb NAME\", \"argument VERB PLACEHOLDER KIND\" and \"option\n"
        "      VERB --NAME KIND CHOICES\", KIND one of flag, text, folder, file, key, choice and list.\n");
    out.Write(
        "\nFiles:\n"
        "  /usr/bin/barvane\n"
        "      The desktop program, which draws the charts of the chart command; it must lie beside\n"
        "      barvane-cli.\n"
        "  /usr/share/bash-completion/completions/barvane-cli\n"
        "      The bash completion: commands, options and their values, folders, files and the KEYs of\n"
        "      the portfolio named on the line. It reads barvane-cli --list-options.\n"
        "  /usr/share/doc/barvane/copyright\n"
        "      The licence: GPL-3.0-or-later.\n");
    // The exit statuses named at the end are those of ExitOk, ExitFailure and ExitUsage, also kept
    // in step by hand.
    out.Write(
        "\nDIR is a portfolio directory: one that holds a MASTER file (or an EMASTER or XMASTER file).\n"
        "MASTER, EMASTER, XMASTER, F<n>.DAT, F<n>.MWD and F<n>.DOP are found whatever their letter case.\n"
        "KEY is a security's issue name or symbol, without regard to case; a KEY of several words is\n"
        "compared with as many words of the symbol. Each directory's MASTER is searched first, then its\n"
        "XMASTER; sub-directories that MASTER lists are searched too, depth first. A KEY @N names the\n"
        "security of file number N in DIR itself (@300 for F300.MWD), whatever its name or symbol.\n"
        "An option may stand anywhere after the command, also as --name=VALUE; -- ends the options.\n"
        "\nA change is made whole or not at all. It waits up to 3 seconds for another change of the same\n"
        "files (another barvane-cli or a Barvane window) to finish, and fails if it does not. It refuses\n"
        "files another program changed while it ran, files you may not change, and symbolic links (it\n"
        "reads through them but never writes through them). A change cut off by a crash or the power\n"
        "going is completed by the next command or window that opens the portfolio.\n"
        "\nExit status: 0 on success, 1 when a command fails (security not found, unreadable file; one line\n"
        "on standard error names what failed), 2 for a wrong command line or a value it refuses\n"
        "(\"Invalid Data Entered\": a date that is not one, a split date outside the bars, ...).\n");
}

// Serves both "--help COMMAND" and "COMMAND --help". The common options are only named, in one
// sentence, since their paragraphs are in PrintHelp.
void PrintVerbHelp(Output& out, const Verb& verb) {
    out.Write(std::string("Usage: ") + Program + " " + verb.Name + " " + verb.Usage() + "\n\n" +
              verb.Summary + "\n\n");
    out.Write(Dedented(verb.Details));
    std::string common;
    for (const CommonOption& option : CommonOptions()) {
        common += (common.empty() ? "" : ", ") + OptionUsage(option.Declaration);
    }
    out.Write("\nEvery command also takes " + common + " (see " + Program + " --help).\n");
}

// Each verb line is followed by that verb's argument lines and then its option lines. The common
// options are repeated under every verb, so a reader finds all that a verb takes in its own group.
void PrintOptionList(Output& out) {
    for (const char* global : {"--help", "--version", "--list-options"}) {
        out.Write(std::string("global\t") + global + "\n");
    }
    for (const Verb& verb : VerbTable()) {
        out.Write(std::string("verb\t") + verb.Name + "\n");
        std::string_view positional = verb.Positional;
        while (!positional.empty()) {
            // Splits at blanks: "DIR KEY" gives "DIR" with blank at 3, then "KEY" with blank at
            // npos, where substr takes the rest and the loop ends.
            const std::size_t blank = positional.find(' ');
            const std::string_view placeholder = positional.substr(0, blank);
            // Two blanks in a row yield an empty placeholder, which gets no line.
            if (!placeholder.empty()) {
                out.Write(std::string("argument\t") + verb.Name + "\t" + std::string(placeholder) + "\t" +
                          PlaceholderKind(placeholder) + "\n");
            }
            if (blank == std::string_view::npos) {
                break;
            }
            positional.remove_prefix(blank + 1);
        }
        for (const OptionDeclaration& option : verb.Options) {
            WriteOptionLine(out, verb.Name, option);
        }
        for (const CommonOption& option : CommonOptions()) {
            WriteOptionLine(out, verb.Name, option.Declaration);
        }
    }
}

}  // namespace cli
