#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Turns a program's --help text into a manual page, so that the page says what the program says.
// The help text follows one layout, which both programs keep:
//
//   prog - what it is.             first line: the page's NAME
//   More about it.                 paragraphs at the left margin: DESCRIPTION
//
//   Usage:                         a heading at the left margin, ending in ":"; Usage is SYNOPSIS
//     prog verb ARG [--option X]   lines indented by two: synopsis lines or the items of a list
//         What the item does.      lines indented further: the text of the item above
//
//   Exit status: 0 on success.     "Label: text" at the left margin: a section of its own
namespace packaging {

struct ManPageInfo {
    std::string Program;              // "barvane-cli"
    int Section = 1;
    std::string Source;               // the footer's left: "barvane-cli 1.4"
    std::string Date;                 // the footer's middle: "2024-12-31", may be empty
    std::string Manual = "User Commands";
    std::vector<std::string> SeeAlso;  // "barvane(1)"
};

// The page in man(7) roff, or nullopt (with the reason in error) when the text does not start with
// the "prog - what it is" line.
std::optional<std::string> RenderManPage(const ManPageInfo& info, std::string_view helpText,
                                         std::string* error = nullptr);

// Text for a roff text line: backslashes and hyphens escaped, a leading dot or quote kept literal.
std::string RoffEscape(std::string_view text);

}  // namespace packaging
