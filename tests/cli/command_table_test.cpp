/*
 * Holds the tool to its verb table by walking the table and running the tool for each verb and
 * option found there. The parser is probed with right and wrong lines, the help texts are searched
 * for declared and undeclared options, and the option list is rebuilt from the table and compared
 * line by line. Because the loops read the table itself, a new verb or option is covered without a
 * change here, apart from the few texts written out in full. The last test calls the argument
 * parser directly with two options of its own.
 */
#include "cli/command_table.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "cli/verb_options.h"
#include "tests/support/cli_run.h"

// The verb table is the one declaration of every verb's command line: what the parser accepts, what
// --help and the manual page show and what the completion offers must all be what it says.
namespace {

using fixtures::Lines;
using fixtures::RunTool;

// Names are stored with their leading dashes so that they compare directly with the words found in
// a help text. The common options belong in the set because the closing line of a verb's help
// names them.
std::set<std::string> DeclaredNames(const cli::Verb& verb) {
    std::set<std::string> names;
    for (const cli::OptionDeclaration& option : verb.Options) {
        names.insert("--" + option.Name);
    }
    for (const cli::CommonOption& option : cli::CommonOptions()) {
        names.insert("--" + option.Declaration.Name);
    }
    return names;
}

// An option with choices gets its first one, so that the value itself gives no cause for refusal;
// any other gets "1".
std::string ValueFor(const cli::OptionDeclaration& option) {
    return option.Choices.empty() ? "1" : option.Choices.front();
}

TEST(VerbTable, TheParserTakesEveryDeclaredOptionAndNoOther) {
    for (const cli::Verb& verb : cli::VerbTable()) {
        SCOPED_TRACE(verb.Name);
        for (const cli::OptionDeclaration& option : verb.Options) {
            // Without the positional arguments the verb refuses the line, but not for the option.
            std::vector<std::string> arguments = {verb.Name, "--" + option.Name};
            if (option.Kind != cli::ValueKind::Flag) {
                arguments.push_back(ValueFor(option));
            }
            const fixtures::ToolResult result = RunTool(arguments);
            EXPECT_EQ(result.Status, cli::ExitUsage) << result.Err;
            EXPECT_EQ(result.Err.find("unknown option"), std::string::npos)
                << option.Name << ": " << result.Err;
            EXPECT_EQ(result.Err.find("needs a value"), std::string::npos)
                << option.Name << ": " << result.Err;

            // Given twice, or a flag given a value, or a value missing: refused before the verb runs.
            arguments.push_back(arguments[1]);
            // For a value option called from, the line is now the verb followed by --from 1 --from
            // 1. The second value is needed, since otherwise the missing value could be reported
            // instead of the repetition.
            if (option.Kind != cli::ValueKind::Flag) {
                arguments.push_back(ValueFor(option));
            }
            // The whole message is compared, so the repetition must be reported ahead of the
            // missing positional arguments.
            EXPECT_EQ(RunTool(arguments).Err, std::string("barvane-cli: ") + verb.Name + ": --" +
                                                  option.Name + " given twice (see --help)\n");
            if (option.Kind == cli::ValueKind::Flag) {
                // The value has to be joined with an equals sign: a separate "1" after a flag
                // would be read as a positional argument.
                EXPECT_EQ(RunTool({verb.Name, "--" + option.Name + "=1"}).Err,
                          std::string("barvane-cli: ") + verb.Name + ": --" + option.Name +
                              " takes no value (see --help)\n");
            } else {
                // The option stands last, so nothing follows that could serve as its value. The
                // message repeats the placeholder from the declaration in brackets.
                EXPECT_EQ(RunTool({verb.Name, "DIR", "--" + option.Name}).Err,
                          std::string("barvane-cli: ") + verb.Name + ": --" + option.Name +
                              " needs a value (" + option.Value + ") (see --help)\n");
            }
        }
        const fixtures::ToolResult unknown = RunTool({verb.Name, "DIR", "--no-such-option", "1"});
        EXPECT_EQ(unknown.Status, cli::ExitUsage);
        EXPECT_EQ(unknown.Err, std::string("barvane-cli: ") + verb.Name +
                                   ": unknown option '--no-such-option' (see --help)\n");
        EXPECT_EQ(unknown.Out, "");
    }
}

TEST(VerbTable, HelpShowsEveryOptionAndMentionsNoUndeclaredOne) {
    const std::string help = RunTool({"--help"}).Out;
    // A match begins and ends with a lower-case letter, so punctuation after an option is left out
    // and a bare "--" is no match. An option name containing a digit or a capital would not be
    // found whole.
    const std::regex optionWord("--[a-z][a-z-]*[a-z]");
    for (const cli::Verb& verb : cli::VerbTable()) {
        SCOPED_TRACE(verb.Name);
        const std::string usageLine = std::string("  barvane-cli ") + verb.Name + " " + verb.Usage() + "\n";
        EXPECT_NE(help.find(usageLine), std::string::npos) << usageLine;
        for (const cli::OptionDeclaration& option : verb.Options) {
            // Optional ones appear in square brackets, required ones bare.
            const std::string shown =
                option.Required ? cli::OptionUsage(option) : "[" + cli::OptionUsage(option) + "]";
            EXPECT_NE(verb.Usage().find(shown), std::string::npos) << shown;
        }
        // The verb's own help names only options it takes.
        const fixtures::ToolResult own = RunTool({"--help", verb.Name});
        EXPECT_EQ(own.Status, cli::ExitOk);
        const std::set<std::string> declared = DeclaredNames(verb);
        // The default-constructed iterator marks the end of the matches. The iterators point into
        // own.Out, which therefore has to stay alive and unchanged during the loop.
        for (std::sregex_iterator word(own.Out.begin(), own.Out.end(), optionWord), end; word != end;
             ++word) {
            EXPECT_TRUE(declared.contains(word->str()))
                << word->str() << " is not an option of " << verb.Name;
        }
    }
    for (const cli::CommonOption& option : cli::CommonOptions()) {
        // The line breaks on both sides demand a line of its own, so a mention inside a sentence
        // does not count.
        EXPECT_NE(help.find("\n  " + cli::OptionUsage(option.Declaration) + "\n"), std::string::npos)
            << option.Declaration.Name;
    }
}

// The help of one verb: its usage, its summary, then its text, all at the left margin (only the lines
// of a list inside it indented).
TEST(VerbTable, TheHelpOfOneVerbStartsEveryParagraphAtTheMargin) {
    for (const cli::Verb& verb : cli::VerbTable()) {
        SCOPED_TRACE(verb.Name);
        const std::vector<std::string> lines = Lines(RunTool({verb.Name, "--help"}).Out);
        ASSERT_GE(lines.size(), 4U);
        EXPECT_EQ(lines[0], std::string("Usage: barvane-cli ") + verb.Name + " " + verb.Usage());
        EXPECT_EQ(lines[1], "");
        EXPECT_EQ(lines[2], verb.Summary);
        EXPECT_EQ(lines[3], "");
        // One line more than asserted above, because lines[4], the first line of the verb's text,
        // is read next.
        ASSERT_GE(lines.size(), 5U);
        EXPECT_NE(lines[4].front(), ' ') << lines[4];
        // Only a line with exactly six blanks before its text is refused; one indented by two or
        // by eight passes, which leaves room for lists.
        for (const std::string& line : lines) {
            // Six blanks were the indent of the text under the verb in the help of all verbs.
            EXPECT_FALSE(line.starts_with("      ") && line.size() > 6 && line[6] != ' ') << line;
        }
        EXPECT_EQ(lines.back(),
                  "Every command also takes --encoding NAME, --kept-states N, --kept-megabytes M, "
                  "--help (see barvane-cli --help).");
    }
}

// barvane-cli --list-options, which the completion reads, lists the table as it is.
TEST(VerbTable, TheOptionListIsTheTable) {
    const fixtures::ToolResult listed = RunTool({"--list-options"});
    EXPECT_EQ(listed.Status, cli::ExitOk);
    // Order matters, as the lists are compared element by element: the global options first, then
    // for each verb its name, its positional arguments, its own options and the common ones.
    std::vector<std::string> expected = {"global\t--help", "global\t--version", "global\t--list-options"};
    for (const cli::Verb& verb : cli::VerbTable()) {
        expected.push_back(std::string("verb\t") + verb.Name);
        const std::vector<std::string> kinds = {"folder", "key", "file", "text"};
        std::string positional = verb.Positional;
        // Splits at single blanks. For "DIR KEY" the first round takes 0 to 3 and moves start to
        // 4; the second finds no blank, so min() gives the length 7, "KEY" is taken and start
        // becomes 8, ending the loop. An empty string gives no argument line.
        for (std::size_t start = 0; start < positional.size();) {
            const std::size_t blank = std::min(positional.find(' ', start), positional.size());
            const std::string placeholder = positional.substr(start, blank - start);
            expected.push_back(std::string("argument\t") + verb.Name + "\t" + placeholder + "\t" +
                               cli::PlaceholderKind(placeholder));
            start = blank + 1;
        }
        // A copy, so that adding the common options leaves the table itself unchanged.
        std::vector<cli::OptionDeclaration> options = verb.Options;
        for (const cli::CommonOption& option : cli::CommonOptions()) {
            options.push_back(option.Declaration);
        }
        for (const cli::OptionDeclaration& option : options) {
            std::string choices;
            for (const std::string& choice : option.Choices) {
                choices += (choices.empty() ? "" : " ") + choice;
            }
            // Any kind not named here counts as "text", so a new ValueKind with a word of its own
            // needs a branch here too.
            const char* kind = option.Kind == cli::ValueKind::Flag         ? "flag"
                               : option.Kind == cli::ValueKind::Folder     ? "folder"
                               : option.Kind == cli::ValueKind::File       ? "file"
                               : option.Kind == cli::ValueKind::Choice     ? "choice"
                               : option.Kind == cli::ValueKind::ChoiceList ? "list"
                                                                           : "text";
            expected.push_back(std::string("option\t") + verb.Name + "\t--" + option.Name + "\t" + kind +
                               "\t" + choices);
        }
    }
    EXPECT_EQ(Lines(listed.Out), expected);
    // What the completion needs to know of a few: a file after chart's --out, the check names.
    EXPECT_NE(listed.Out.find("option\tchart\t--out\tfile\t\n"), std::string::npos);
    EXPECT_NE(listed.Out.find("option\timport\t--periodicity\tchoice\tD W M I\n"), std::string::npos);
    EXPECT_NE(
        listed.Out.find("option\tcheck\t--fix\tlist\tout-of-order duplicate count-mismatch index-dates\n"),
        std::string::npos);
}

TEST(VerbOptions, DeclaredOptionsAreTakenOutOfTheLine) {
    const std::vector<cli::OptionDeclaration> declared = {cli::FlagOption("json"),
                                                          cli::ValueOption("from", "DATE")};
    // An empty Error means the line must parse. A flag that was given is stored with an empty
    // value, the same as --from= leaves. Both --from=X and --from X are accepted, but a shortened
    // name such as --fro is unknown, not an abbreviation.
    const struct {
        std::vector<std::string> Arguments;
        std::vector<std::string> Positional;
        std::map<std::string, std::string> Options;
        std::string Error;
    } cases[] = {
        {{"DIR", "--from", "2024-01-02", "KEY"}, {"DIR", "KEY"}, {{"from", "2024-01-02"}}, ""},
        {{"--from=2024-01-02", "DIR", "--json"}, {"DIR"}, {{"from", "2024-01-02"}, {"json", ""}}, ""},
        // "--" ends the options; "-" and "-5" are arguments.
        {{"DIR", "--", "--json", "--from"}, {"DIR", "--json", "--from"}, {}, ""},
        {{"-", "-5"}, {"-", "-5"}, {}, ""},
        // An empty value is a value.
        {{"--from="}, {}, {{"from", ""}}, ""},
        {{"--from"}, {}, {}, "--from needs a value (DATE)"},
        {{"--json=yes"}, {}, {}, "--json takes no value"},
        {{"--json", "--json"}, {}, {}, "--json given twice"},
        {{"--from", "a", "--from=b"}, {}, {}, "--from given twice"},
        {{"--to", "a"}, {}, {}, "unknown option '--to'"},
        {{"--fro", "a"}, {}, {}, "unknown option '--fro'"},
    };
    for (const auto& c : cases) {
        cli::ParsedArguments parsed;
        std::string error;
        const bool ok = cli::ParseDeclaredArguments(c.Arguments, declared, parsed, error);
        EXPECT_EQ(ok, c.Error.empty()) << c.Error;
        EXPECT_EQ(error, c.Error);
        // After a refusal only the message is compared; what the parser leaves in parsed is not
        // laid down.
        if (ok) {
            EXPECT_EQ(parsed.Positional, c.Positional);
            EXPECT_EQ(parsed.Options, c.Options);
        }
    }
}

}  // namespace
