/*
 * Checks that days are shown and read back in four date layouts, that unfit text gives NoDate
 * instead of some other day, and that layout names convert both ways. The tests share no state, so
 * their order does not matter.
 */
#include "editing/text/date_layout.h"

#include <gtest/gtest.h>

namespace editing_test {
namespace {

using editing::DateLayout;

// The date and the text expected in each layout. MonthDayYear shortens the year only from 1961 to
// 2060: 1961 shows as 61, but 1960 stays in full, because 60 would read back as 2060.
struct LayoutCase {
    int Year;
    int Month;
    int Day;
    const char* MonthDayYear;
    const char* MonthDayFullYear;
    const char* DayMonthFullYear;
    const char* YearMonthDay;
};

// The days at the edges of what a file holds and of the two-digit-year window.
constexpr LayoutCase EdgeDays[] = {
    {1900, 1, 2, "01/02/1900", "01/02/1900", "02/01/1900", "1900-01-02"},
    {1950, 3, 1, "03/01/1950", "03/01/1950", "01/03/1950", "1950-03-01"},
    {1960, 12, 30, "12/30/1960", "12/30/1960", "30/12/1960", "1960-12-30"},
    {1961, 1, 2, "01/02/61", "01/02/1961", "02/01/1961", "1961-01-02"},
    {1999, 12, 31, "12/31/99", "12/31/1999", "31/12/1999", "1999-12-31"},
    {2000, 1, 3, "01/03/00", "01/03/2000", "03/01/2000", "2000-01-03"},
    {2060, 12, 31, "12/31/60", "12/31/2060", "31/12/2060", "2060-12-31"},
    {2061, 1, 3, "01/03/2061", "01/03/2061", "03/01/2061", "2061-01-03"},
    {2099, 12, 30, "12/30/2099", "12/30/2099", "30/12/2099", "2099-12-30"},
};

TEST(DateLayout, EveryLayoutShowsAndReadsBackTheEdgeDays) {
    for (const LayoutCase& c : EdgeDays) {
        const qfile::DayNumber day = qfile::MakeDayNumber(c.Year, c.Month, c.Day);
        const std::pair<DateLayout, const char*> shown[] = {
            {DateLayout::MonthDayYear, c.MonthDayYear},
            {DateLayout::MonthDayFullYear, c.MonthDayFullYear},
            {DateLayout::DayMonthFullYear, c.DayMonthFullYear},
            {DateLayout::YearMonthDay, c.YearMonthDay},
        };
        for (const auto& [layout, text] : shown) {
            SCOPED_TRACE(std::string(editing::DateLayoutName(layout)) + " " + text);
            EXPECT_EQ(editing::FormatLayoutDate(day, layout), text);
            // The text just shown must give the same day again, so a year outside the window has
            // to be accepted with four digits even in the two-digit layout.
            EXPECT_EQ(editing::ReadTypedDate(text, layout), day);
            // YYYY-MM-DD is read in every layout.
            EXPECT_EQ(editing::ReadTypedDate(c.YearMonthDay, layout), day);
        }
    }
}

TEST(DateLayout, TextOfAnotherLayoutIsRefusedNeverReadAsAnotherDate) {
    // The cases cover text that is valid in another layout (01/10/03, 13/01/2010), days that do
    // not exist (29/02/1900, as 1900 was no leap year), years just outside the range (1899, 2100),
    // missing digits or separators, and blanks at either end.
    struct {
        const char* Text;
        DateLayout Layout;
    } refused[] = {
        {"01/10/03", DateLayout::YearMonthDay},       {"03/01/2010", DateLayout::YearMonthDay},
        {"01/10/03", DateLayout::MonthDayFullYear},   {"01/10/03", DateLayout::DayMonthFullYear},
        {"13/01/2010", DateLayout::MonthDayFullYear}, {"02/30/2010", DateLayout::MonthDayYear},
        {"29/02/1900", DateLayout::DayMonthFullYear}, {"2010-13-01", DateLayout::MonthDayYear},
        {"1899-12-30", DateLayout::MonthDayYear},     {"2100-01-01", DateLayout::YearMonthDay},
        {"2010-3-1", DateLayout::YearMonthDay},       {"", DateLayout::MonthDayYear},
        {"03/01/201", DateLayout::MonthDayYear},      {"0301/2010", DateLayout::MonthDayFullYear},
        {" 03/01/10", DateLayout::MonthDayYear},      {"03/01/10 ", DateLayout::MonthDayYear},
    };
    for (const auto& c : refused) {
        EXPECT_EQ(editing::ReadTypedDate(c.Text, c.Layout), qfile::NoDate)
            << c.Text << " in " << editing::DateLayoutName(c.Layout);
    }
    // 2010-03-01 typed in the default layout is 1 March 2010, not 10 January 2003.
    EXPECT_EQ(editing::ReadTypedDate("2010-03-01", DateLayout::MonthDayYear),
              qfile::MakeDayNumber(2010, 3, 1));
    // The same text gives 1 March or 3 January, by the layout alone.
    EXPECT_EQ(editing::ReadTypedDate("01/03/2010", DateLayout::DayMonthFullYear),
              qfile::MakeDayNumber(2010, 3, 1));
    EXPECT_EQ(editing::ReadTypedDate("01/03/2010", DateLayout::MonthDayFullYear),
              qfile::MakeDayNumber(2010, 1, 3));
}

TEST(DateLayout, NamesAreTheSettingsValues) {
    // The round trip would fail if two layouts shared a name.
    for (const DateLayout layout : editing::DateLayouts) {
        EXPECT_EQ(editing::DateLayoutFromName(editing::DateLayoutName(layout)), layout);
    }
    // The literal names are checked as well, since the round trip would still hold if a name were
    // changed.
    EXPECT_EQ(editing::DateLayoutName(DateLayout::MonthDayYear), std::string("MM/DD/YY"));
    EXPECT_EQ(editing::DateLayoutName(DateLayout::YearMonthDay), std::string("YYYY-MM-DD"));
    // An unknown or empty name gives no value, not a default layout.
    EXPECT_FALSE(editing::DateLayoutFromName("YY/MM/DD").has_value());
    EXPECT_FALSE(editing::DateLayoutFromName("").has_value());
}

}  // namespace
}  // namespace editing_test
