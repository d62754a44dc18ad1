/*
 * Checks how a list of arguments becomes an action, a folder and an error text, and what the
 * program answers to it. A table of argument lists goes through ParseCommandLine with a fixed home
 * folder, so the results do not hang on the machine's user. The help and version texts and the
 * codes from AnswerCommandLine are checked apart from the table.
 */
#include "shell/command_line.h"

#include <gtest/gtest.h>

namespace shell {
namespace {

using Action = CommandLine::Action;

TEST(CommandLine, ReadsTheFolderTheHomeOptionAndTheQuestions) {
    const QString home = QStringLiteral("/home/user");
    struct Case {
        QStringList Arguments;
        Action What;
        QString Folder;
    };
    const Case cases[] = {
        {{}, Action::Run, ""},
        {{"/media/quotes"}, Action::Run, "/media/quotes"},
        {{"--home"}, Action::Run, home},
        {{"--home", "/media/quotes"}, Action::Run, "/media/quotes"},  // the desktop entry with a folder
        {{"/media/quotes", "--home"}, Action::Run, "/media/quotes"},
        {{"--", "--home"}, Action::Run, "--home"},                    // a folder of that name
        {{"--home", "--", "-x"}, Action::Run, "-x"},
        {{"-"}, Action::Run, "-"},
        {{"--help"}, Action::Help, ""},
        {{"-h"}, Action::Help, ""},
        {{"/media/quotes", "--nosuch", "--help"}, Action::Help, ""},  // help wins wherever it stands
        {{"--version"}, Action::Version, ""},
        {{"--version", "--help"}, Action::Help, ""},
        {{"--", "--help"}, Action::Run, "--help"},
        {{"--nosuch"}, Action::Error, ""},
        {{"-platform"}, Action::Error, ""},
        {{"/a", "/b"}, Action::Error, ""},
        {{"/a", "--", "/b"}, Action::Error, ""},
    };
    for (const Case& c : cases) {
        // The home folder is passed in and comes back only as the answer to --home; a folder named
        // beside it wins in either order.
        const CommandLine line = ParseCommandLine(c.Arguments, home);
        const std::string label = c.Arguments.join(' ').toStdString();
        EXPECT_EQ(line.What, c.What) << label;
        EXPECT_EQ(line.Folder, c.Folder) << label;
        // The error text and the action must agree: the text is empty for Run, Help and Version,
        // and filled for Error.
        EXPECT_EQ(line.Error.isEmpty(), c.What != Action::Error) << label;
    }
    EXPECT_EQ(ParseCommandLine({"--frob"}, home).Error, "unknown option '--frob'");
    EXPECT_EQ(ParseCommandLine({"/a", "/b"}, home).Error, "one folder at most, not 2");
}

TEST(CommandLine, HelpNamesEveryOptionAndAnswersWithoutRunning) {
    const QString help = CommandLineHelp();
    EXPECT_TRUE(help.startsWith("barvane - ")) << help.toStdString();
    for (const char* text : {"\nUsage:\n  barvane [--home] [FOLDER]\n", "\n  --home\n", "\n  --help, -h\n",
                             "\n  --version\n", "BARVANE.INI", "Cancel", "Exit status: "})
        EXPECT_TRUE(help.contains(QLatin1String(text))) << text;
    for (const QString& line : help.split('\n')) EXPECT_LE(line.size(), 100) << line.toStdString();
    EXPECT_EQ(CommandLineVersion(), "barvane " BARVANE_VERSION "\n");

    // -1 is no exit status: it says that nothing was answered and the program should go on to run.
    // The answers 0 for the version and 2 for a wrong option end it.
    EXPECT_EQ(AnswerCommandLine(ParseCommandLine({"/media/quotes"}, {})), -1);
    EXPECT_EQ(AnswerCommandLine(ParseCommandLine({"--version"}, {})), 0);
    EXPECT_EQ(AnswerCommandLine(ParseCommandLine({"--nosuch"}, {})), 2);
}

}  // namespace
}  // namespace shell
