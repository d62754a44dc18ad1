#pragma once

#include <map>
#include <string>
#include <vector>

// The declaration of a verb's command line: its positional arguments and its options. The parser, the
// usage lines of --help (and so the manual page) and the listing the bash completion reads are all
// made from it.
namespace cli {

// What an option's value is, for the completion.
enum class ValueKind {
    Flag,        // no value: "--json"
    Text,        // anything: a date, a number, a name
    Folder,      // a folder
    File,        // a file
    Choice,      // one of Choices
    ChoiceList,  // some of Choices, separated by commas
};

struct OptionDeclaration {
    std::string Name;   // without the dashes: "from"
    std::string Value;  // the placeholder of the value in the usage line ("DATE"); empty for a flag
    ValueKind Kind = ValueKind::Text;
    bool Required = false;             // shown without brackets; the verb says what is missing
    std::vector<std::string> Choices;  // for Choice and ChoiceList
};

inline OptionDeclaration FlagOption(std::string name) {
    return {std::move(name), "", ValueKind::Flag, false, {}};
}
inline OptionDeclaration ValueOption(std::string name, std::string value, ValueKind kind = ValueKind::Text) {
    return {std::move(name), std::move(value), kind, false, {}};
}
inline OptionDeclaration RequiredOption(std::string name, std::string value,
                                        ValueKind kind = ValueKind::Text) {
    return {std::move(name), std::move(value), kind, true, {}};
}
inline OptionDeclaration ChoiceOption(std::string name, std::string value, std::vector<std::string> choices,
                                      ValueKind kind = ValueKind::Choice) {
    return {std::move(name), std::move(value), kind, false, std::move(choices)};
}

// "--from DATE", "--json".
std::string OptionUsage(const OptionDeclaration& option);
// "DIR KEY --out FILE.png [--from DATE]": the positional placeholders, then each option, optional
// ones in brackets.
std::string UsageArguments(const std::string& positional, const std::vector<OptionDeclaration>& options);

// A command line split by a declaration.
struct ParsedArguments {
    std::vector<std::string> Positional;
    std::map<std::string, std::string> Options;  // name -> value; "" for a flag
};

// Splits arguments into positional ones and the options declared ("--name VALUE", "--name=VALUE", a
// flag "--name"), each at most once; "--" ends the options. false, with a message in error, for an
// option not declared, a value missing or given to a flag, or an option given twice.
bool ParseDeclaredArguments(const std::vector<std::string>& arguments,
                            const std::vector<OptionDeclaration>& declared, ParsedArguments& result,
                            std::string& error);

}  // namespace cli
