#include "editing/text/field_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>

#include "tests/support/portfolio_fixture.h"

namespace editing_test {
namespace {

TEST(FieldText, NumbersAreReadFromTheStartOfTheText) {
    const struct {
        const char* Text;
        std::optional<float> Value;
    } cases[] = {
        {"12.3457", 12.3457F},  {"  7", 7.0F},         {"12.5.3", 12.5F},
        {"5.", 5.0F},           {".25", 0.25F},        {"0", 0.0F},
        {"+3", 3.0F},           {"-2.5", -2.5F},       {"1e3", 1000.0F},
        {"15300abc", 15300.0F}, {"", std::nullopt},    {".", std::nullopt},
        {"N/A", std::nullopt},  {"   ", std::nullopt}, {"abc", std::nullopt},
        {"+-1", std::nullopt},  {"nan", std::nullopt}, {"inf", std::nullopt},
        {"1e39", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(editing::ReadFieldNumber(c.Text), c.Value);
    }
}

// Makes a locale with a decimal comma the one of LC_NUMERIC: an installed one, else one compiled
// from the system's locale sources into folder (glibc looks in LOCPATH as setlocale loads one).
// Says whether one is in use.
bool UseDecimalCommaLocale(const fixtures::TempDir& folder) {
    for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8"}) {
        if (std::setlocale(LC_NUMERIC, name) != nullptr) return true;
    }
    // localedef also exits non-zero for mere warnings: whether setlocale then finds it decides.
    const std::string command =
        "localedef -i de_DE -f UTF-8 '" + (folder / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
    [[maybe_unused]] const int compiled = std::system(command.c_str());
    const char* previous = std::getenv("LOCPATH");
    const std::optional<std::string> saved = previous ? std::optional<std::string>(previous) : std::nullopt;
    setenv("LOCPATH", folder.Path().c_str(), 1);
    const bool used = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    if (saved) {
        setenv("LOCPATH", saved->c_str(), 1);
    } else {
        unsetenv("LOCPATH");
    }
    return used;
}

TEST(FieldText, TheDecimalPointIsAPointInEveryLanguage) {
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    struct Restore {
        std::string Locale;
        ~Restore() { std::setlocale(LC_NUMERIC, Locale.c_str()); }
    } restore{saved};
    fixtures::TempDir folder;
    if (!UseDecimalCommaLocale(folder)) GTEST_SKIP() << "no locale with a decimal comma can be had here";
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    EXPECT_EQ(editing::ReadFieldNumber("12.5"), 12.5F);
    EXPECT_EQ(editing::ReadFieldNumber("12,5"), 12.0F);
}

TEST(FieldText, TypedDatesReadTwoDigitYearsInAWindowFrom1961) {
    const struct {
        const char* Text;
        int Year, Month, Day;  // 0: no date
    } cases[] = {
        {"12/31/95", 1995, 12, 31},   {"01/01/61", 1961, 1, 1},
        {"12/31/60", 2060, 12, 31},   {"03/15/24", 2024, 3, 15},
        {"01/01/00", 2000, 1, 1},     {"02/29/00", 2000, 2, 29},
        {"02/29/96", 1996, 2, 29},    {"02/29/95", 0, 0, 0},
        {"02/30/24", 0, 0, 0},        {"13/01/95", 0, 0, 0},
        {"00/10/95", 0, 0, 0},        {"10/00/95", 0, 0, 0},
        {"00/00/00", 0, 0, 0},        {"1/2/95", 0, 0, 0},
        {"12/31/1995", 1995, 12, 31}, {"1995-12-31", 1995, 12, 31},
        {"12 31 95", 1995, 12, 31},   {"1a/31/95", 0, 0, 0},
        {"12/3/195", 0, 0, 0},        {"", 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        const qfile::DayNumber expected = c.Year == 0 ? 0 : qfile::MakeDayNumber(c.Year, c.Month, c.Day);
        EXPECT_EQ(editing::ReadTypedDate(c.Text), expected);
    }
    // The window keeps the order of days: the last day of 2060 comes after the first of 1961.
    EXPECT_GT(editing::ReadTypedDate("12/31/60"), editing::ReadTypedDate("01/01/61"));
}

}  // namespace
}  // namespace editing_test
