#pragma once

#include <QString>
#include <QStringList>

namespace shell {

// What the desktop program's command line asks for.
struct CommandLine {
    enum class Action { Run, Help, Version, Error };
    Action What = Action::Run;
    QString Folder;  // the folder to browse as a volume; empty: the working directory's volume
    QString Error;   // what is wrong with the command line, for Action::Error
};

// Reads the arguments after the program's name. --help (or -h) and --version win wherever they
// stand, so they work whatever else is on the line; --home stands for the user's home folder when no
// folder is given; "--" ends the options.
CommandLine ParseCommandLine(const QStringList& arguments, const QString& homeFolder);

// The texts printed for --help and --version; the manual page barvane(1) is made from the first.
QString CommandLineHelp();
QString CommandLineVersion();

// For a command line that asks for text or is wrong: prints the text (or the error and a hint) and
// returns the exit status to end with. Returns -1 when the program is to run.
int AnswerCommandLine(const CommandLine& line);

}  // namespace shell
