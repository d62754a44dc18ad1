/*
 * Each status is checked three ways, as a numeric code, through QfStatusText and directly in
 * QfStatusTexts, so that enum, function and table cannot drift apart.
 */
#include "qfile/status.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(QfStatus, TextTableIndexedByNegatedCode) {
    const struct {
        qfile::QfStatus Status;
        int Code;
        const char* Text;
    } cases[] = {
        {qfile::QfStatus::Success, 0, "Sucessfull"},
        {qfile::QfStatus::InvalidParm, -1, "Invalid Parm"},
        {qfile::QfStatus::FileOpen, -2, "File Open"},
        {qfile::QfStatus::Malloc, -3, "Malloc"},
        {qfile::QfStatus::FileRead, -4, "File Read"},
        {qfile::QfStatus::FileWrite, -5, "File Write"},
        {qfile::QfStatus::FileSeek, -6, "File Seek"},
        {qfile::QfStatus::FileExists, -7, "File Exists"},
        {qfile::QfStatus::FileNotFound, -8, "File Not Found"},
        {qfile::QfStatus::RecordNotFound, -9, "Record Not Found"},
        {qfile::QfStatus::NoGraphicsFound, -10, "No Graphics Found"},
        {qfile::QfStatus::NoFontsFound, -11, "No Fonts Found"},
        {qfile::QfStatus::ChartsUninitialized, -12, "Charts Uninitialized"},
        {qfile::QfStatus::MaxLinesExceeded, -13, "Max Lines Exceeded"},
        {qfile::QfStatus::MaxGridsExceeded, -14, "Max Grids Exceeded"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qfile::StatusCode(c.Status), c.Code);
        EXPECT_EQ(std::string(qfile::QfStatusText(c.Status)), c.Text);
        // Codes run from 0 downwards, so the negated code is the index: FileNotFound is -8 and its
        // text sits at 8. Wrapping the text in std::string compares characters instead of
        // pointers.
        EXPECT_EQ(std::string(qfile::QfStatusTexts[static_cast<std::size_t>(-c.Code)]), c.Text);
    }
    // The entry after the last status, index 14, holds the fallback text.
    EXPECT_EQ(std::string(qfile::QfStatusTexts[15]), "Unknown");
}

TEST(QfStatus, CodesOutsideTheTableAreUnknown) {
    // Covers a positive code, the first code below the table and both 16-bit extremes.
    for (int code : {1, -15, -200, 32767, -32768}) {
        EXPECT_EQ(std::string(qfile::QfStatusText(code)), "Unknown") << code;
    }
}

}  // namespace
