/*
 * Turns a verb's option declarations into usage text and splits a command line by them. Both read
 * the same list, so an option shown in the usage is also one the parser accepts. The parser
 * settles only the form of the line: required options and allowed choices are left to the verb.
 */
#include "cli/verb_options.h"

#include <optional>

namespace cli {
namespace {

// Matches whole names only, so a shortened option is unknown. The pointer refers into declared and
// lasts as long as that list is unchanged.
const OptionDeclaration* FindOption(const std::vector<OptionDeclaration>& declared, const std::string& name) {
    for (const OptionDeclaration& option : declared) {
        if (option.Name == name) {
            return &option;
        }
    }
    return nullptr;
}

}  // namespace

std::string OptionUsage(const OptionDeclaration& option) {
    return "--" + option.Name + (option.Kind == ValueKind::Flag ? "" : " " + option.Value);
}

std::string UsageArguments(const std::string& positional, const std::vector<OptionDeclaration>& options) {
    std::string usage = positional;
    for (const OptionDeclaration& option : options) {
        if (!usage.empty()) {
            usage += ' ';
        }
        usage += option.Required ? OptionUsage(option) : "[" + OptionUsage(option) + "]";
    }
    return usage;
}

bool ParseDeclaredArguments(const std::vector<std::string>& arguments,
                            const std::vector<OptionDeclaration>& declared, ParsedArguments& result,
                            std::string& error) {
    // Clears what an earlier call left. After a failure, result holds the arguments read up to the
    // error.
    result = ParsedArguments{};
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--") {
            result.Positional.insert(result.Positional.end(),
                                     arguments.begin() + static_cast<std::ptrdiff_t>(i) + 1, arguments.end());
            break;
        }
        // A single dash is no option mark, so "-" and "-5" are positional; import relies on this
        // for standard input.
        if (argument.size() <= 2 || argument.rfind("--", 0) != 0) {
            result.Positional.push_back(argument);
            continue;
        }
        std::string name = argument.substr(2);
        std::optional<std::string> value;
        // Splits at the first equals sign, so "--name=a=b" gives the value "a=b". The value is
        // taken before name is cut, which would lose it.
        if (const std::size_t equals = name.find('='); equals != std::string::npos) {
            value = name.substr(equals + 1);
            name.resize(equals);
        }
        const OptionDeclaration* option = FindOption(declared, name);
        if (option == nullptr) {
            error = "unknown option '--" + name + "'";
            return false;
        }
        if (option->Kind == ValueKind::Flag) {
            if (value) {
                error = "--" + name + " takes no value";
                return false;
            }
            value = "";
        } else if (!value) {
            if (i + 1 >= arguments.size()) {
                error = "--" + name + " needs a value (" + option->Value + ")";
                return false;
            }
            // The next argument is the value whatever it looks like: "--from --json" sets from to
            // "--json". Moving i on keeps it from being read again.
            value = arguments[++i];
        }
        // emplace does not replace an existing entry, so its false result reveals the repeat.
        if (!result.Options.emplace(name, *value).second) {
            error = "--" + name + " given twice";
            return false;
        }
    }
    return true;
}

}  // namespace cli
