#pragma once

// Bars added in place by a real update, and undone as the desktop's Undo does it.

#include <string>
#include <vector>

#include "editing/engine/kept_states.h"
#include "editing/import/daily_file.h"
#include "editing/import/update_apply.h"
#include "editing/import/update_plan.h"
#include "editing/series/undo_change.h"
#include "tests/support/portfolio_fixture.h"

namespace editing_test {

// The rows ("S1,19950116,30,31,29,30.5,1000") as one daily file, labelled text; true when written.
inline bool UpdateDays(const std::string& directory, const std::vector<std::string>& rows,
                       const std::string& text, editing::FileLayer& files = editing::SystemFileLayer()) {
    std::string csv;
    for (const std::string& row : rows) {
        csv += row + "\n";
    }
    const editing::ScopedChangeLabel label({"update", text});
    const std::vector<editing::DailyFile> daily{editing::ParseDailyFile(csv, "day.csv")};
    editing::UpdatePlan plan = editing::PlanUpdate(directory, daily, {});
    if (!plan.WritesAnything()) {
        return false;
    }
    return editing::ApplyUpdate(plan, {&daily, {}}, files).Ok();
}

inline bool UpdateDays(const fixtures::TempDir& dir, const std::vector<std::string>& rows,
                       const std::string& text, editing::FileLayer& files = editing::SystemFileLayer()) {
    return UpdateDays(dir.Text(), rows, text, files);
}

// What Undo goes back to next, undone under its label.
inline editing::UndoOutcome UndoAsTheUserDoes(const fixtures::TempDir& dir, const std::string& key,
                                              editing::FileLayer& files = editing::SystemFileLayer()) {
    const editing::UndoTarget target =
        editing::NextUndoTarget(dir.Text(), key).value_or(editing::UndoTarget{});
    const editing::ScopedChangeLabel label({"undo", "Undo " + target.Text});
    return editing::UndoChanges(dir.Text(), key, target.Steps, files);
}

// The words of the changes that replaced the first count states.
inline std::vector<std::string> Labels(const std::vector<editing::KeptState>& states, std::size_t count) {
    std::vector<std::string> labels;
    for (std::size_t i = 0; i < count && i < states.size(); ++i) {
        labels.push_back(states[i].Text.empty() ? states[i].Verb : states[i].Text);
    }
    return labels;
}

}  // namespace editing_test
