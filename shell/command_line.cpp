/*
 * Turns the program's arguments into a CommandLine and, when that does not start the window,
 * prints the answer and supplies the exit status. ParseCommandLine prints nothing and returns at
 * the first thing that settles the outcome, so the order of its checks is the order of precedence:
 * help, version, an unknown option, too many folders. AnswerCommandLine then goes by What alone
 * and reads Error just for Action::Error. Its -1 lies outside the exit statuses 0, 1 and 2, so a
 * caller can tell "go on" from "end now".
 */
#include "shell/command_line.h"

#include <cstdio>

namespace shell {
namespace {

bool IsHelp(const QString& argument) {
    return argument == QLatin1String("--help") || argument == QLatin1String("-h");
}

}  // namespace

CommandLine ParseCommandLine(const QStringList& arguments, const QString& homeFolder) {
    CommandLine line;
    // The first "--" divides the line, and a later one counts as a folder name. Without one,
    // indexOf gives -1 and the whole list is searched for options.
    const qsizetype end = arguments.indexOf(QStringLiteral("--"));
    const QStringList options = end < 0 ? arguments : arguments.mid(0, end);
    // Help has a pass of its own so that an unknown option before it cannot end the parse first:
    // "--bogus --help" still gives Help. In "-- --help" the word lies beyond the options and names
    // a folder.
    for (const QString& argument : options) {
        if (IsHelp(argument)) {
            line.What = CommandLine::Action::Help;
            return line;
        }
    }
    // Standing before the loop below, this also spares that loop a branch for --version, which
    // would otherwise be refused there as unknown.
    if (options.contains(QStringLiteral("--version"))) {
        line.What = CommandLine::Action::Version;
        return line;
    }

    bool home = false;
    QStringList folders;
    for (const QString& argument : options) {
        if (argument == QLatin1String("--home")) {
            // Only noted here, since a folder may still follow: "--home /data" ends with Folder
            // "/data", "--home" alone with homeFolder.
            home = true;
        } else if (argument.startsWith(QLatin1Char('-')) && argument.size() > 1) {
            // The first unknown option ends the parse. A lone "-" does not come here, because the
            // size test lets it through as a folder name.
            line.What = CommandLine::Action::Error;
            line.Error = QStringLiteral("unknown option '%1'").arg(argument);
            return line;
        } else {
            folders << argument;
        }
    }
    // Words after "--" skip the dash test, so "-- -old" browses a folder named "-old". When "--"
    // comes last, mid gives an empty list and nothing is added.
    if (end >= 0) folders << arguments.mid(end + 1);
    // Folders from both sides of "--" count together: "a -- b" makes two and is refused.
    if (folders.size() > 1) {
        line.What = CommandLine::Action::Error;
        line.Error = QStringLiteral("one folder at most, not %1").arg(folders.size());
        return line;
    }
    if (!folders.isEmpty())
        line.Folder = folders.first();
    else if (home)
        line.Folder = homeFolder;
    return line;
}

QString CommandLineHelp() {
    return QStringLiteral(
        "barvane - browse and repair MetaStock/CompuTrac quote directories on the desktop.\n"
        "Barvane searches a volume for portfolios (folders that hold a MASTER file) and lists them; it\n"
        "shows the securities of the chosen portfolio and the bars of the chosen security, newest\n"
        "first. It edits one day's values, applies a split, adjusts prices and volume over a range of\n"
        "days, deletes a day and undoes the last change, keeping the data file as it was in F<n>.BAK.\n"
        "It also reports on the files behind a security and searches a portfolio for unrecorded\n"
        "splits. barvane-cli does the same from the command line.\n"
        "\n"
        "Usage:\n"
        "  barvane [--home] [FOLDER]\n"
        "  barvane --help\n"
        "  barvane --version\n"
        "  barvane --chart DIR KEY --out FILE.png [--from DATE] [--to DATE] [--size WxH] [--no-marks]\n"
        "                 [--encoding NAME]\n"
        "\n"
        "Options:\n"
        "  FOLDER\n"
        "      Search FOLDER and every folder below it for portfolios; the drive list offers FOLDER\n"
        "      first, then every mounted file system and the home folder. Without FOLDER the whole\n"
        "      volume that holds the working directory is searched; the search window's Cancel button\n"
        "      (or Escape) stops the search and keeps the portfolios found so far.\n"
        "  --home\n"
        "      Search the home folder when no FOLDER is given. The desktop menu entry starts Barvane\n"
        "      so.\n"
        "  --help, -h\n"
        "      Print this help and exit.\n"
        "  --version\n"
        "      Print the program's name and version and exit.\n"
        "  --chart DIR KEY --out FILE.png\n"
        "      Draw the price chart of security KEY of the portfolio in DIR into the PNG file FILE.png,\n"
        "      as the chart pane under the quotes grid draws it, and exit; no window opens and no display\n"
        "      is needed. --from and --to (YYYY-MM-DD) keep to the bars of those days, --size WxH sets\n"
        "      the image's size in pixels (1000x600 by default), --no-marks leaves out the marks of the\n"
        "      split candidates, --encoding NAME reads names and symbols in that code page instead of\n"
        "      View > Code Page's. barvane-cli chart runs it.\n"
        "\n"
        "Files:\n"
        "  ~/.config/barvane/BARVANE.INI\n"
        "      The settings: the date format and code page chosen in the View menu, the window's size\n"
        "      and place, the chart's place and style, the recent-file list and the values each\n"
        "      editing command was last given ($XDG_CONFIG_HOME/barvane/BARVANE.INI when\n"
        "      XDG_CONFIG_HOME is set).\n"
        "  /usr/share/barvane/barvane.html\n"
        "      The user guide that Help > Index and F1 open, for the program /usr/bin/barvane; for a\n"
        "      program installed elsewhere, share/barvane/barvane.html beside its bin folder.\n"
        "  /usr/share/doc/barvane/copyright\n"
        "      The licence: GPL-3.0-or-later.\n"
        "\n"
        "Exit status: 0 when the main window was closed (or the chart written), 1 when it could not be\n"
        "built (or the chart not made or written), 2 for a wrong command line.\n");
}

QString CommandLineVersion() {
    // The version joins its neighbours as adjacent string literals, so BARVANE_VERSION must be
    // defined as a quoted literal, not as a bare number or a variable.
    return QStringLiteral("barvane " BARVANE_VERSION "\n");
}

int AnswerCommandLine(const CommandLine& line) {
    switch (line.What) {
        case CommandLine::Action::Run:
            return -1;
        case CommandLine::Action::Help:
            // The converted bytes are a temporary that lives until the end of this statement,
            // which is long enough for fputs to read them.
            std::fputs(CommandLineHelp().toLocal8Bit().constData(), stdout);
            // Output to a file or pipe is buffered, so a failed write may show only at the flush;
            // ferror adds a failure met earlier, in fputs itself. Either one turns the status into
            // 1.
            return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
        case CommandLine::Action::Version:
            std::fputs(CommandLineVersion().toLocal8Bit().constData(), stdout);
            return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
        case CommandLine::Action::Error:
            // The error text goes in as an argument, not as part of the format, because it quotes
            // what the user typed and may hold a percent sign.
            std::fprintf(stderr, "barvane: %s\nTry 'barvane --help' for more.\n",
                         line.Error.toLocal8Bit().constData());
            return 2;
    }
    // Every enumerator returns above; this answers a What outside them, as a wrong command line.
    return 2;
}

}  // namespace shell
