// help-to-man: writes a manual page from a program's --help text (see help_to_man.h).
//   help-to-man --program NAME [--section N] [--source TEXT] [--date DATE] [--see-also REF]...
//               --input HELP.txt --output PAGE
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "packaging/help_to_man.h"

namespace {

// The status 2 returned here marks a wrong call, while main returns 1 for files that cannot be
// read, rendered or written.
int Usage(const char* message) {
    std::cerr << "help-to-man: " << message
              << "\nUsage: help-to-man --program NAME [--section N] [--source TEXT] [--date DATE]"
                 " [--see-also REF]... --input FILE --output FILE\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    packaging::ManPageInfo info;
    std::string input;
    std::string output;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        // Each option takes a value, so one in last place is refused before its name is looked at,
        // which also keeps argv[++i] in range. For "--program x --date", i is 3 and argc is 4.
        if (i + 1 >= argc) return Usage(("no value after " + option).c_str());
        const std::string value = argv[++i];
        if (option == "--program")
            info.Program = value;
        else if (option == "--section")
            info.Section = std::atoi(value.c_str());
        else if (option == "--source")
            info.Source = value;
        else if (option == "--date")
            info.Date = value;
        else if (option == "--see-also")
            info.SeeAlso.push_back(value);
        else if (option == "--input")
            input = value;
        else if (option == "--output")
            output = value;
        else
            return Usage(("unknown option " + option).c_str());
    }
    // atoi gives 0 for text that does not start with a number, so "--section abc" ends here too.
    if (info.Program.empty() || input.empty() || output.empty() || info.Section < 1)
        return Usage("--program, --input and --output are needed");

    std::ifstream in(input, std::ios::binary);
    if (!in) {
        std::cerr << "help-to-man: cannot read " << input << "\n";
        return 1;
    }
    std::ostringstream help;
    help << in.rdbuf();
    std::string error;
    const std::optional<std::string> page = packaging::RenderManPage(info, help.str(), &error);
    if (!page) {
        std::cerr << "help-to-man: " << input << ": " << error << "\n";
        return 1;
    }
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out << *page;
    // Closing flushes the buffer before the test below, which therefore catches a failed open,
    // write or final flush; left to the destructor, a failed flush would go unnoticed.
    out.close();
    if (!out) {
        std::cerr << "help-to-man: cannot write " << output << "\n";
        // A partly written page is removed so that it cannot pass for a finished one.
        std::remove(output.c_str());
        return 1;
    }
    return 0;
}
