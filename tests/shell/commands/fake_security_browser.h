/*
 * Answers browser requests from the files of a portfolio folder and keeps lists of what was asked,
 * so that a test can compare them afterwards. Nothing read is kept between calls, so files changed
 * in the meantime are seen by the next one. Days and bars are looked up in the security held in
 * Selected, which therefore has to be set first. ApplySplit runs through SelectSecurity and
 * SelectQuoteDay and leaves its traces in their lists too.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "editing/analysis/split_search.h"
#include "qfile/data_file.h"
#include "qfile/portfolio_index.h"
#include "qfile/quote_series.h"
#include "shell/commands/security_browser.h"

// A stand-in for the browser over a portfolio on disk: the securities are its MASTER's own, keyed
// as the browser keys them; selections and the split-search flag are recorded.
namespace ui_test {

class FakeSecurityBrowser : public shell::SecurityBrowser {
  public:
    explicit FakeSecurityBrowser(std::string directory) : m_directory(std::move(directory)) {}

    std::string PortfolioDirectory() const override { return m_directory; }
    std::vector<editing::SplitSearchSecurity> Securities() const override {
        std::vector<editing::SplitSearchSecurity> securities;
        editing::ListSplitSearchSecurities(m_directory, securities);
        return securities;
    }
    std::optional<std::string> SelectedKey() const override { return Selected; }

    bool SelectSecurity(std::string_view key) override {
        for (const auto& security : Securities()) {
            // An entry without a key can't be selected.
            if (security.Key && *security.Key == key) {
                Selected = std::string(key);
                SelectedSecurities.push_back(*Selected);
                return true;
            }
        }
        return false;
    }
    bool SelectQuoteDay(qfile::DayNumber day) override {
        if (!Selected) return false;
        qfile::QuoteSeries series;
        // Reading no bars still yields TotalBars, which sizes the arrays for the full read below.
        if (qfile::Failed(qfile::ReadSeries(series, m_directory, *Selected, 0, 0))) return false;
        const std::int32_t total = series.TotalBars;
        if (total == 0 || qfile::Failed(qfile::AllocateSeries(series, static_cast<std::int16_t>(total))) ||
            qfile::Failed(
                qfile::ReadSeries(series, m_directory, *Selected, 0, static_cast<std::int16_t>(total))))
            return false;
        for (std::int32_t i = 0; i < series.Count; ++i) {
            // Intraday files repeat a day; the first match ends the search, so the day is recorded
            // once.
            if (series.Date.At(i) == day) {
                SelectedDays.push_back(day);
                return true;
            }
        }
        return false;
    }
    bool SelectQuoteBar(std::int32_t bar, qfile::DayNumber day) override {
        if (!Selected) return false;
        qfile::QuoteSeries series;
        // Room for one bar is enough: reading starts at the wanted bar, and a position without a
        // bar fails the Count check. A day of 0 accepts whatever day the bar has, and 0 is then
        // what gets recorded.
        if (qfile::Failed(qfile::AllocateSeries(series, 1)) ||
            qfile::Failed(qfile::ReadSeries(series, m_directory, *Selected, bar, 1)) || series.Count != 1 ||
            (day != 0 && series.Date.At(0) != day))
            return false;
        SelectedBars.emplace_back(bar, day);
        return true;
    }
    bool ApplySplit(std::string_view key, qfile::DayNumber day, int newShares, int oldShares) override {
        // No file is changed. If the key exists but the day doesn't, the security stays selected
        // although no split is recorded.
        if (!SelectSecurity(key) || !SelectQuoteDay(day)) return false;
        AppliedSplits.push_back({std::string(key), day, newShares, oldShares});
        return true;
    }
    void SetSplitSearchOpen(bool open) override { FlagChanges.push_back(open); }
    // Records the file number; selects its security when the portfolio's own list has it.
    bool ReloadAndSelect(std::uint16_t fileNumber) override {
        // Noted before the lookup, so numbers that aren't found are listed as well.
        Reloads.push_back(fileNumber);
        qfile::PortfolioIndex index;
        if (qfile::Failed(qfile::ReadPortfolioIndex(m_directory, index))) return false;
        for (const qfile::SecurityEntry& security : index.Securities) {
            if (!security.IsSubdirectory() && security.FileNumber() == fileNumber) {
                // Set directly, so SelectedSecurities doesn't grow on a reload.
                Selected = qfile::FileNumberKeyText(fileNumber);
                return true;
            }
        }
        return false;
    }

    struct AppliedSplit {
        std::string Key;
        qfile::DayNumber Day;
        int NewShares, OldShares;
        bool operator==(const AppliedSplit&) const = default;
    };
    std::vector<AppliedSplit> AppliedSplits;

    // Selected is kept, so a lookup after this uses the old key in the new folder.
    void SetDirectory(std::string directory) { m_directory = std::move(directory); }

    std::optional<std::string> Selected;
    std::vector<std::string> SelectedSecurities;
    std::vector<std::uint16_t> Reloads;
    std::vector<qfile::DayNumber> SelectedDays;
    std::vector<std::pair<std::int32_t, qfile::DayNumber>> SelectedBars;
    std::vector<bool> FlagChanges;

  private:
    std::string m_directory;
};

}  // namespace ui_test
