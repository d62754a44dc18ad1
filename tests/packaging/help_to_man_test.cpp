#include "packaging/help_to_man.h"

#include <gtest/gtest.h>

#include <string>

namespace packaging {
namespace {

ManPageInfo Info() {
    ManPageInfo info;
    info.Program = "tool";
    info.Source = "tool 2.0";
    info.Date = "2024-12-31";
    info.SeeAlso = {"other(1)", "more(5)"};
    return info;
}

// On failure returns an empty page after recording the error, so the caller's checks fail one by
// one instead of reading an empty optional.
std::string Render(const std::string& help) {
    std::string error;
    const std::optional<std::string> page = RenderManPage(Info(), help, &error);
    EXPECT_TRUE(page.has_value()) << error;
    return page.value_or("");
}

bool Has(const std::string& page, const std::string& text) {
    return page.find(text) != std::string::npos;
}

// One sample with the layouts the converter knows: a name line, entries indented by two spaces
// with their text by six, paragraphs at the margin between lists, and a heading with its text on
// the same line.
const char* const kHelp =
    "tool - do things to files.\n"
    "Every change keeps a backup.\n"
    "\n"
    "Usage:\n"
    "  tool copy DIR KEY [--time HH:MM:SS]\n"
    "  tool --help [COMMAND]\n"
    "\n"
    "Commands:\n"
    "\n"
    "  copy DIR KEY [--time HH:MM:SS]\n"
    "      Copy KEY of DIR.\n"
    "      .dotted line, 'quoted line, back\\slash and --dash.\n"
    "\n"
    "DIR is a folder; this paragraph\n"
    "goes on here.\n"
    "\n"
    "Files:\n"
    "  ~/.config/tool.ini\n"
    "      The settings.\n"
    "\n"
    "Exit status: 0 on success,\n"
    "2 for a wrong command line.\n";

TEST(HelpToMan, TheHelpTextsLayoutBecomesTheSectionsOfAPage) {
    const std::string page = Render(kHelp);
    EXPECT_TRUE(Has(page, ".TH \"TOOL\" 1 \"2024-12-31\" \"tool 2.0\" \"User Commands\"\n")) << page;
    EXPECT_TRUE(Has(page, ".SH NAME\ntool \\- do things to files\n")) << page;
    // Synopsis lines, one a line, in the usual faces.
    EXPECT_TRUE(Has(page,
                    ".SH SYNOPSIS\n.PD 0\n.SY tool\n\\fBcopy\\fR \\fIDIR\\fR \\fIKEY\\fR "
                    "[\\fB\\-\\-time\\fR \\fIHH:MM:SS\\fR]\n.YS\n"
                    ".SY tool\n\\fB\\-\\-help\\fR [\\fICOMMAND\\fR]\n.YS\n.PD\n"))
        << page;
    // The description: the first paragraph's rest, then text at the margin after the lists.
    EXPECT_TRUE(Has(page,
                    ".SH DESCRIPTION\n.PP\nEvery change keeps a backup.\n"
                    ".PP\nDIR is a folder; this paragraph\ngoes on here.\n.SH \"COMMANDS\"\n"))
        << page;
    EXPECT_TRUE(Has(page,
                    ".SH \"COMMANDS\"\n.TP\n\\fBcopy\\fR \\fIDIR\\fR \\fIKEY\\fR [\\fB\\-\\-time\\fR "
                    "\\fIHH:MM:SS\\fR]\nCopy KEY of DIR.\n"))
        << page;
    // Text that roff would read as requests, escapes or hyphens is kept as text.
    EXPECT_TRUE(Has(page, "\n\\&.dotted line, 'quoted line, back\\eslash and \\-\\-dash.\n")) << page;
    EXPECT_TRUE(Has(page, ".SH \"FILES\"\n.TP\n\\fI~/.config/tool.ini\\fR\nThe settings.\n")) << page;
    EXPECT_TRUE(Has(page, ".SH \"EXIT STATUS\"\n.PP\n0 on success,\n2 for a wrong command line.\n")) << page;
    EXPECT_TRUE(Has(page, ".SH \"SEE ALSO\"\n\\fBother\\fR(1),\n\\fBmore\\fR(5)\n")) << page;
    // Sections in the order of man pages: name, synopsis, description, then the help text's own.
    const size_t name = page.find(".SH NAME"), synopsis = page.find(".SH SYNOPSIS"),
                 description = page.find(".SH DESCRIPTION"), commands = page.find(".SH \"COMMANDS\""),
                 files = page.find(".SH \"FILES\""), exit = page.find(".SH \"EXIT STATUS\""),
                 see = page.find(".SH \"SEE ALSO\"");
    EXPECT_LT(name, synopsis);
    EXPECT_LT(synopsis, description);
    EXPECT_LT(description, commands);
    EXPECT_LT(commands, files);
    EXPECT_LT(files, exit);
    EXPECT_LT(exit, see);
    // No line of the page is empty (roff would read it as a blank line) or a stray request.
    size_t start = 0;
    while (start < page.size()) {
        const size_t end = page.find('\n', start);
        const std::string line = page.substr(start, end - start);
        EXPECT_FALSE(line.empty()) << "an empty line at " << start;
        if (!line.empty() && line[0] == '.') {
            EXPECT_TRUE(line.rfind(".TH", 0) == 0 || line.rfind(".SH", 0) == 0 || line == ".PP" ||
                        line == ".TP" || line == ".nh" || line == ".ad l" || line.rfind(".SY ", 0) == 0 ||
                        line == ".YS" || line == ".PD 0" || line == ".PD" || line.rfind(".\\\"", 0) == 0)
                << line;
        }
        start = end + 1;
    }
}

TEST(HelpToMan, ALongSynopsisLineMayGoOnIndentedFurther) {
    const std::string page = Render("tool - x\n\nUsage:\n  tool go A\n      B [C]\n  tool stop\n");
    EXPECT_TRUE(Has(page,
                    ".SH SYNOPSIS\n.PD 0\n.SY tool\n\\fBgo\\fR \\fIA\\fR \\fIB\\fR [\\fIC\\fR]\n.YS\n"
                    ".SY tool\n\\fBstop\\fR\n.YS\n.PD\n"))
        << page;
    EXPECT_FALSE(Has(page, ".SH DESCRIPTION"));
}

// A list inside an item's text ("term  text", the text going on aligned with itself) becomes a table
// of its own, and the item's text goes on after it as a paragraph.
TEST(HelpToMan, AListInsideAnItemBecomesATable) {
    const std::string page = Render(
        "tool - x\n\nCommands:\n  check DIR\n      Checks. The checks:\n"
        "        short        a short one\n"
        "        longer-name  a long one whose text\n"
        "                     goes on here\n"
        "      After the list.\n"
        "  next\n      Next.\n");
    EXPECT_TRUE(Has(page,
                    ".TP\n\\fBcheck\\fR \\fIDIR\\fR\nChecks. The checks:\n.RS\n.PD 0\n"
                    ".TP 13n\n\\fBshort\\fR\na short one\n"
                    ".TP 13n\n\\fBlonger\\-name\\fR\na long one whose text\ngoes on here\n"
                    ".PD\n.RE\n.IP\nAfter the list.\n.TP\n\\fBnext\\fR\nNext.\n"))
        << page;
    // A list at the end of an item is closed before the next.
    const std::string last = Render("tool - x\n\nCommands:\n  a\n      Text:\n        t  u\n  b\n      V.\n");
    EXPECT_TRUE(Has(last, ".TP 3n\n\\fBt\\fR\nu\n.PD\n.RE\n.TP\n\\fBb\\fR\nV.\n")) << last;
}

TEST(HelpToMan, ATextWithoutTheNameLineIsRefused) {
    // The first line must start at the margin with a name, then " - ". The samples break this by
    // being empty, blank, without the dash, indented and without a name.
    for (const char* help : {"", "\n", "Usage: tool\n", "  tool - indented\n", " - no name\n"}) {
        std::string error;
        EXPECT_FALSE(RenderManPage(Info(), help, &error).has_value()) << help;
        EXPECT_FALSE(error.empty()) << help;
    }
}

TEST(HelpToMan, EscapesWhatRoffWouldReadAsItsOwn) {
    EXPECT_EQ(RoffEscape("plain text"), "plain text");
    EXPECT_EQ(RoffEscape("--close X"), "\\-\\-close X");
    EXPECT_EQ(RoffEscape(".SH not a heading"), "\\&.SH not a heading");
    EXPECT_EQ(RoffEscape("'br"), "\\&'br");
    EXPECT_EQ(RoffEscape("a\\fBb"), "a\\efBb");
    EXPECT_EQ(RoffEscape("mid.dot and it's"), "mid.dot and it's");
    // A long list joined by commas may break after each of them.
    EXPECT_EQ(RoffEscape("Date,Time, Open,"), "Date,\\:Time, Open,");
}

}  // namespace
}  // namespace packaging
