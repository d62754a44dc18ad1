/*
 * Turns a finished update plan into lines of text; the plan is only read and no file is touched.
 * UpdateSummaryLines writes the totals first, then the new securities, and hands the conflicts,
 * skipped and refused rows to AddList, which writes nothing for an empty list. Every count goes
 * through one formatter, so a caller can restyle the numbers without altering the wording.
 */
#include "editing/import/update_summary.h"

namespace editing {
namespace {

std::string Rows(std::int32_t count, const CountText& counted) {
    return counted(count) + (count == 1 ? " row" : " rows");
}

// shown, when given, turns an item's names from the files into text to show.
void AddList(std::vector<std::string>& lines, const std::string& title, std::int32_t rows,
             const std::vector<std::string>& items, std::size_t listed, const std::string& more,
             const CountText& counted, const ShownText& shown = {}) {
    if (items.empty()) {
        return;
    }
    // The heading counts rows while the cut below counts items; the two can differ, as Refused may
    // name whole files too.
    lines.push_back(title + ": " + Rows(rows, counted));
    for (std::size_t i = 0; i < items.size() && i < listed; ++i) {
        lines.push_back("  " + (shown ? shown(items[i]) : items[i]));
    }
    // With 12 items and listed at 10, ten are written and this line tells of 2 more. The test also
    // keeps the unsigned subtraction from wrapping.
    if (items.size() > listed) {
        lines.push_back("  ... and " + counted(static_cast<std::int64_t>(items.size() - listed)) + " more" +
                        more);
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
                                            const ShownText& shown, const std::string& more,
                                            const CountText& countText) {
    // Settled once here, because calling an empty std::function throws.
    const CountText counted =
        countText ? countText : CountText([](std::int64_t count) { return std::to_string(count); });
    std::vector<std::string> lines;
    const auto count = static_cast<std::int32_t>(plan.Securities.size());
    // Securities holds new and existing ones together: 5 entries with 2 new read "updated: 3, new:
    // 2".
    const std::int32_t created = plan.NewSecurities();
    lines.push_back("Securities updated: " + counted(count - created) + ", new: " + counted(created));
    lines.push_back("Bars added: " + counted(plan.Added) + ", replaced: " + counted(plan.Replaced) +
                    ", already held: " + counted(plan.Held));
    std::vector<std::string> names;
    for (const UpdatedSecurity& security : plan.Securities) {
        if (security.New) {
            // These texts have been through shown already, so the loop below adds them as they
            // are.
            names.push_back(UpdatedSecurityText(security, shown));
        }
    }
    if (!names.empty()) {
        lines.push_back("New securities: " + counted(static_cast<std::int64_t>(names.size())));
        for (std::size_t i = 0; i < names.size() && i < listed; ++i) {
            lines.push_back("  " + names[i]);
        }
        if (names.size() > listed) {
            lines.push_back("  ... and " + counted(static_cast<std::int64_t>(names.size() - listed)) +
                            " more" + more);
        }
    }
    // These quote symbols and names in the portfolio's code page; the refused rows quote the files'
    // own cells.
    AddList(lines, "Conflicts", plan.ConflictRows, plan.Conflicts, listed, more, counted, shown);
    AddList(lines, "Skipped", plan.SkippedRows, plan.Skipped, listed, more, counted, shown);
    AddList(lines, "Refused", plan.RefusedRows, plan.Refused, listed, more, counted);
    return lines;
}

}  // namespace editing
