#include "editing/import/update_summary.h"

namespace editing {
namespace {

std::string Rows(std::int32_t count) {
    return std::to_string(count) + (count == 1 ? " row" : " rows");
}

// shown, when given, turns an item's names from the files into text to show.
void AddList(std::vector<std::string>& lines, const std::string& title, std::int32_t rows,
             const std::vector<std::string>& items, std::size_t listed, const std::string& more,
             const ShownText& shown = {}) {
    if (items.empty()) {
        return;
    }
    lines.push_back(title + ": " + Rows(rows));
    for (std::size_t i = 0; i < items.size() && i < listed; ++i) {
        lines.push_back("  " + (shown ? shown(items[i]) : items[i]));
    }
    if (items.size() > listed) {
        lines.push_back("  ... and " + std::to_string(items.size() - listed) + " more" + more);
    }
}

}  // namespace

std::string UpdatedSecurityText(const UpdatedSecurity& security, const ShownText& shown) {
    std::string text = shown(security.Symbol);
    if (!security.Name.empty() && security.Name != security.Symbol) {
        text += " \"" + shown(security.Name) + "\"";
    }
    text += " (" + security.DataName + (security.Folder == "." ? "" : " in " + security.Folder) + ")";
    return text;
}

std::vector<std::string> UpdateSummaryLines(const UpdatePlan& plan, std::size_t listed,
                                            const ShownText& shown, const std::string& more) {
    std::vector<std::string> lines;
    const auto count = static_cast<std::int32_t>(plan.Securities.size());
    const std::int32_t created = plan.NewSecurities();
    lines.push_back("Securities updated: " + std::to_string(count - created) +
                    ", new: " + std::to_string(created));
    lines.push_back("Bars added: " + std::to_string(plan.Added) + ", replaced: " +
                    std::to_string(plan.Replaced) + ", already held: " + std::to_string(plan.Held));
    std::vector<std::string> names;
    for (const UpdatedSecurity& security : plan.Securities) {
        if (security.New) {
            names.push_back(UpdatedSecurityText(security, shown));
        }
    }
    if (!names.empty()) {
        lines.push_back("New securities: " + std::to_string(names.size()));
        for (std::size_t i = 0; i < names.size() && i < listed; ++i) {
            lines.push_back("  " + names[i]);
        }
        if (names.size() > listed) {
            lines.push_back("  ... and " + std::to_string(names.size() - listed) + " more" + more);
        }
    }
    // These quote symbols and names in the portfolio's code page; the refused rows quote the files'
    // own cells.
    AddList(lines, "Conflicts", plan.ConflictRows, plan.Conflicts, listed, more, shown);
    AddList(lines, "Skipped", plan.SkippedRows, plan.Skipped, listed, more, shown);
    AddList(lines, "Refused", plan.RefusedRows, plan.Refused, listed, more);
    return lines;
}

}  // namespace editing
