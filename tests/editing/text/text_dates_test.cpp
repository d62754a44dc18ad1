#include "editing/text/text_dates.h"

#include <gtest/gtest.h>

#include "qfile/date_time.h"

namespace editing_test {
namespace {

using editing::DateLayout;

class TextDatesTest : public ::testing::Test {
  protected:
    void TearDown() override { editing::SetTextDateLayout(std::nullopt); }
};

// Without a chosen layout the texts keep the command line's YYYY-MM-DD; with one, each form of date
// follows it, and a number that is no day stays as it was, whatever the layout.
TEST_F(TextDatesTest, EveryFormOfDateFollowsTheChosenLayout) {
    const std::int32_t fileDate = 1240105;  // 2024-01-05
    const std::int32_t fullYear = 20240105;
    const qfile::DayNumber day = qfile::MakeDayNumber(2024, 1, 5);
    const std::int32_t old = 51231;  // 1905-12-31, outside the two-digit years
    const struct {
        std::optional<DateLayout> Layout;
        const char* Day;
        const char* Old;
    } cases[] = {
        {std::nullopt, "2024-01-05", "1905-12-31"},
        {DateLayout::MonthDayYear, "01/05/24", "12/31/1905"},
        {DateLayout::MonthDayFullYear, "01/05/2024", "12/31/1905"},
        {DateLayout::DayMonthFullYear, "05/01/2024", "31/12/1905"},
        {DateLayout::YearMonthDay, "2024-01-05", "1905-12-31"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Layout ? editing::DateLayoutName(*c.Layout) : "none");
        editing::SetTextDateLayout(c.Layout);
        EXPECT_EQ(editing::TextDateLayout(), c.Layout);
        EXPECT_EQ(editing::TextFileDate(fileDate), c.Day);
        EXPECT_EQ(editing::TextFullYearDate(fullYear), c.Day);
        EXPECT_EQ(editing::TextDay(day), c.Day);
        EXPECT_EQ(editing::TextFileDate(old), c.Old);
        // No day of the calendar: the number as it is.
        EXPECT_EQ(editing::TextFileDate(1240230), "2024-02-30");
        EXPECT_EQ(editing::TextFullYearDate(20241301), "2024-13-01");
        EXPECT_EQ(editing::TextFileDate(0), "1900-00-00");
    }
}

}  // namespace
}  // namespace editing_test
