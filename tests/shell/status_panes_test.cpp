/*
 * Checks the exact text that SymbolsPaneText and QuotesPaneText return for a count and a row, with
 * one table of cases per test.
 */
#include "shell/status_panes.h"

#include <gtest/gtest.h>

namespace shell {
namespace {

TEST(StatusPanesTest, SymbolsPane) {
    const struct {
        int Count, Row;
        const char* Text;
    } cases[] = {
        {0, 1, "No Symbols Read"},
        {0, 7, "No Symbols Read"},
        {40, 1, "Symbol 1 of 40"},
        {255, 255, "Symbol 255 of 255"},
        // Counts of a thousand or more carry the locale's group separator.
        {2846, 270, "Symbol 270 of 2,846"},
        {2846, 1000, "Symbol 1,000 of 2,846"},
        {40000, 40000, "Symbol -25,536 of 40,000"},
    };
    // Row 40000 is expected as 40000 - 65536 = -25,536, its signed 16-bit reading, while the count
    // stays 40,000.
    for (const auto& c : cases) EXPECT_EQ(SymbolsPaneText(c.Count, c.Row), c.Text);
}

// The expected number is Count - Row + 1: row 100 of 250 gives 151.
TEST(StatusPanesTest, QuotesPaneCountsInDateOrder) {
    const struct {
        int Count, Row;
        const char* Text;
    } cases[] = {
        {0, 1, "No Quotes Read"},
        {250, 1, "Quote 250 of 250"},  // row 1 is the newest bar
        {250, 250, "Quote 1 of 250"},
        {250, 100, "Quote 151 of 250"},
        {65000, 2, "Quote 64,999 of 65,000"},
        {1000, 1000, "Quote 1 of 1,000"},
    };
    for (const auto& c : cases) EXPECT_EQ(QuotesPaneText(c.Count, c.Row), c.Text);
}

}  // namespace
}  // namespace shell
