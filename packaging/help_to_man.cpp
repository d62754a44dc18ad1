#include "packaging/help_to_man.h"

#include <cctype>
#include <deque>

namespace packaging {
namespace {

struct Line {
    size_t Indent = 0;
    std::string Text;  // trimmed
};

struct Item {
    std::string Term;        // empty for a plain paragraph
    std::vector<Line> Body;  // text lines, with their indent
};

struct Section {
    std::string Title;
    std::vector<Item> Blocks;
};

struct Page {
    std::string Name;
    std::string Summary;
    std::vector<std::string> Synopsis;
    std::vector<Item> Description;  // paragraphs
    // Appending to a deque leaves references to its elements valid, so a pointer to the current
    // section survives later additions.
    std::deque<Section> Sections;   // in the order of the help text; items keep their place
};

// The lines are views into the text, which must outlive them. A newline at the very end adds no
// empty line.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        // Without this the last line would never be consumed: npos + 1 wraps to 0, and nothing
        // would be removed.
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::string_view TrimRight(std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Counts blanks only; a tab is taken as the start of the text.
size_t Indent(std::string_view line) {
    size_t n = 0;
    while (n < line.size() && line[n] == ' ') ++n;
    return n;
}

std::string Upper(std::string_view text) {
    std::string out(text);
    // toupper is undefined for negative values, which a plain char may hold, hence the cast.
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// "Usage:", "Commands:": a capital, then letters and blanks, then the colon that ends the line.
bool IsHeading(std::string_view line) {
    if (line.size() < 2 || line.back() != ':' || !std::isupper(static_cast<unsigned char>(line[0])))
        return false;
    for (char c : line.substr(0, line.size() - 1))
        if (!std::isalpha(static_cast<unsigned char>(c)) && c != ' ') return false;
    return true;
}

// "Exit status: 0 on success": a capitalised label of lower-case words, a colon and a blank. Returns
// the label's length, or 0.
size_t LabelLength(std::string_view line) {
    const size_t colon = line.find(": ");
    // A colon further along than 30 characters is taken as part of a sentence. For "Exit status: 0
    // on success" the result is 11.
    if (colon == std::string_view::npos || colon == 0 || colon > 30) return 0;
    const std::string_view label = line.substr(0, colon);
    if (!std::isupper(static_cast<unsigned char>(label[0]))) return 0;
    for (size_t i = 1; i < label.size(); ++i) {
        const char c = label[i];
        if (!std::islower(static_cast<unsigned char>(c)) && c != ' ') return 0;
    }
    return colon;
}

std::optional<Page> Parse(std::string_view helpText, std::string* error) {
    const std::vector<std::string_view> lines = SplitLines(helpText);
    if (lines.empty()) {
        if (error) *error = "the help text is empty";
        return std::nullopt;
    }
    Page page;
    const std::string_view first = TrimRight(lines[0]);
    const size_t dash = first.find(" - ");
    if (dash == std::string_view::npos || dash == 0 || Indent(first) != 0) {
        if (error) *error = "the help text does not start with \"program - what it is\"";
        return std::nullopt;
    }
    page.Name = std::string(first.substr(0, dash));
    std::string_view summary = first.substr(dash + 3);
    if (!summary.empty() && summary.back() == '.') summary.remove_suffix(1);
    page.Summary = std::string(summary);

    Section* section = nullptr;  // null: the description
    bool synopsis = false;
    Item* open = nullptr;  // the paragraph or item that the next line continues
    auto blocks = [&]() -> std::vector<Item>& { return section ? section->Blocks : page.Description; };
    auto startParagraph = [&](std::vector<Item>& into, std::string_view text) {
        into.push_back({});
        into.back().Body.push_back({0, std::string(text)});
        open = &into.back();
    };

    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string_view line = TrimRight(lines[i]);
        if (line.empty()) {
            open = nullptr;
            continue;
        }
        const size_t indent = Indent(line);
        const std::string_view text = line.substr(indent);
        if (indent == 0) {
            if (IsHeading(line)) {
                const std::string title = Upper(line.substr(0, line.size() - 1));
                synopsis = title == "USAGE";
                if (!synopsis) {
                    page.Sections.push_back({title, {}});
                    section = &page.Sections.back();
                }
                open = nullptr;
            } else if (open != nullptr && open->Term.empty()) {
                open->Body.push_back({0, std::string(text)});  // the paragraph goes on
            } else if (const size_t label = LabelLength(line); label != 0) {
                page.Sections.push_back({Upper(line.substr(0, label)), {}});
                section = &page.Sections.back();
                synopsis = false;
                startParagraph(section->Blocks, TrimRight(line.substr(label + 2)));
            } else {
                // Text at the margin after a list belongs to the description.
                startParagraph(page.Description, text);
            }
        } else if (synopsis) {
            if (indent <= 2 || page.Synopsis.empty())
                page.Synopsis.emplace_back(text);
            else
                page.Synopsis.back() += " " + std::string(text);  // a long synopsis line goes on
        } else if (indent <= 2) {
            std::vector<Item>& into = blocks();
            into.push_back({std::string(text), {}});
            open = &into.back();
        } else if (open != nullptr) {
            open->Body.push_back({indent, std::string(text)});
        } else {
            startParagraph(blocks(), text);
        }
    }
    return page;
}

// One word of a synopsis line or an item's term, in the usual man page faces: options and
// literal words bold, placeholders (upper-case words) and paths italic, brackets and commas plain.
std::string FormatWord(std::string_view word) {
    size_t begin = 0;
    while (begin < word.size() && (word[begin] == '[' || word[begin] == '(')) ++begin;
    size_t end = word.size();
    // The test against begin stops a word made of punctuation alone, such as "...", from running
    // past its start; the core is then empty.
    while (end > begin && (word[end - 1] == ']' || word[end - 1] == ',' || word[end - 1] == '|' ||
                           word[end - 1] == ')' || word[end - 1] == '.'))
        --end;
    const std::string_view core = word.substr(begin, end - begin);
    std::string out = RoffEscape(word.substr(0, begin));
    if (!core.empty()) {
        bool lower = false;
        bool upper = false;
        for (char c : core) {
            lower |= std::islower(static_cast<unsigned char>(c)) != 0;
            upper |= std::isupper(static_cast<unsigned char>(c)) != 0;
        }
        const bool path = core.find('/') != std::string_view::npos || core[0] == '~';
        const bool placeholder = (upper && !lower) || path;
        // A word without letters, such as "2", is neither literal nor placeholder and stays plain,
        // unless it starts with a dash or is a path.
        const bool literal = !placeholder && (core[0] == '-' || lower);
        if (placeholder || literal) {
            out += placeholder ? "\\fI" : "\\fB";
            out += RoffEscape(core);
            out += "\\fR";
        } else {
            out += RoffEscape(core);
        }
    }
    out += RoffEscape(word.substr(end));
    return out;
}

// Runs of blanks shrink to one, so alignment in the help text is lost.
std::string FormatWords(std::string_view text) {
    std::string out;
    while (!text.empty()) {
        const size_t space = text.find(' ');
        const std::string_view word = text.substr(0, space);
        if (!word.empty()) {
            if (!out.empty()) out += ' ';
            out += FormatWord(word);
        }
        if (space == std::string_view::npos) break;
        text.remove_prefix(space + 1);
    }
    // A formatted line never starts with a dot or quote: FormatWord escapes its first character.
    return out;
}

// Keeps an argument with blanks together as one macro argument. A bare quote would end it early,
// so it is written as a named character.
std::string Quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"')
            out += "\\(dq";
        else if (c == '\\')
            out += "\\e";
        else
            out += c;
    }
    return out + "\"";
}

// Where the text of a nested item starts: after its term and a gap of two blanks or more. 0 when the
// line has no such gap.
size_t NestedTextColumn(const Line& line) {
    const size_t gap = line.Text.find("  ");
    if (gap == std::string::npos || gap == 0) return 0;
    const size_t text = line.Text.find_first_not_of(' ', gap);
    return text == std::string::npos ? 0 : line.Indent + text;
}

// An item's text. Lines indented further than its first line are a list inside it: "term  text",
// the text going on below aligned with itself; the list becomes a table of terms and texts.
void WriteBody(std::string& out, const std::vector<Line>& body) {
    const size_t base = body.empty() ? 0 : body.front().Indent;
    bool nested = false;
    size_t textColumn = 0;
    for (const Line& line : body) {
        if (line.Indent > base) {
            const size_t column = NestedTextColumn(line);
            if (column != 0 && !(nested && line.Indent >= textColumn)) {
                if (!nested) out += ".RS\n.PD 0\n";  // the table's rows without a blank line between
                nested = true;
                textColumn = column;
                out += ".TP " + std::to_string(column - line.Indent) + "n\n";
                out += FormatWords(line.Text.substr(0, line.Text.find("  "))) + "\n";
                out += RoffEscape(line.Text.substr(column - line.Indent)) + "\n";
                continue;
            }
        } else if (nested) {
            // The text of the item goes on after the list, as a paragraph of its own.
            out += ".PD\n.RE\n.IP\n";
            nested = false;
        }
        out += RoffEscape(line.Text) + "\n";
    }
    if (nested) out += ".PD\n.RE\n";
}

void WriteBlocks(std::string& out, const std::vector<Item>& blocks) {
    for (const Item& item : blocks) {
        if (item.Term.empty()) {
            out += ".PP\n";
        } else {
            out += ".TP\n";
            out += FormatWords(item.Term) + "\n";
        }
        WriteBody(out, item.Body);
    }
}

}  // namespace

std::string RoffEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    if (!text.empty() && (text[0] == '.' || text[0] == '\'')) out += "\\&";
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else if (c == ',' && i + 1 < text.size() && text[i + 1] != ' ')
            out += ",\\:";  // a line may break after the comma of "Date,Time,Open,..."
        else
            out += c;
    }
    return out;
}

std::optional<std::string> RenderManPage(const ManPageInfo& info, std::string_view helpText,
                                         std::string* error) {
    const std::optional<Page> page = Parse(helpText, error);
    if (!page) return std::nullopt;

    std::string out;
    out += ".\\\" Made from the output of " + info.Program + " --help; edit that text, not this page.\n";
    out += ".TH " + Quoted(Upper(info.Program)) + " " + std::to_string(info.Section) + " " +
           Quoted(info.Date) + " " + Quoted(info.Source) + " " + Quoted(info.Manual) + "\n";
    // Left-aligned and unhyphenated: option names and file names stay whole.
    out += ".nh\n.ad l\n";
    out += ".SH NAME\n";
    out += RoffEscape(page->Name) + " \\- " + RoffEscape(page->Summary) + "\n";
    if (!page->Synopsis.empty()) {
        // One synopsis block a line, which goes on under its arguments when it wraps, without a
        // blank line between them.
        out += ".SH SYNOPSIS\n.PD 0\n";
        for (const std::string& line : page->Synopsis) {
            const size_t blank = line.find(' ');
            out += ".SY " + RoffEscape(line.substr(0, blank)) + "\n";
            if (blank != std::string::npos) out += FormatWords(line.substr(blank + 1)) + "\n";
            out += ".YS\n";
        }
        out += ".PD\n";
    }
    if (!page->Description.empty()) {
        out += ".SH DESCRIPTION\n";
        WriteBlocks(out, page->Description);
    }
    for (const Section& section : page->Sections) {
        out += ".SH " + Quoted(section.Title) + "\n";
        WriteBlocks(out, section.Blocks);
    }
    if (!info.SeeAlso.empty()) {
        out += ".SH \"SEE ALSO\"\n";
        for (size_t i = 0; i < info.SeeAlso.size(); ++i) {
            const std::string& ref = info.SeeAlso[i];
            const size_t paren = ref.find('(');
            out += "\\fB" + RoffEscape(ref.substr(0, paren)) + "\\fR";
            if (paren != std::string::npos) out += ref.substr(paren);
            out += i + 1 < info.SeeAlso.size() ? ",\n" : "\n";
        }
    }
    return out;
}

}  // namespace packaging
