#pragma once

// The portfolio the health-check tests damage one way at a time: every index (MASTER, EMASTER,
// XMASTER) and every kind of data file (daily and intraday F<n>.DAT, F<n>.MWD), all in agreement.

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/editing/support/editing_fixtures.h"

namespace editing_test {

struct HealthyPortfolio {
    // F1 ACME daily and F2 TICK intraday in MASTER and EMASTER, F256 WIDE in XMASTER.
    fixtures::Portfolio Files;
    // Written last, over whatever the rest wrote: files by name, and copies of written files (new
    // name -> the name copied).
    std::map<std::string, std::vector<std::uint8_t>> ExtraFiles;
    std::map<std::string, std::string> Copies;

    static std::vector<fixtures::Bar> DailyBars() { return fixtures::MakeDailyBars(10); }
    // Half-hourly: bars 0 to 14 on the first day, 15 to 19 on the next.
    static std::vector<fixtures::Bar> IntradayBars() {
        return fixtures::MakeIntradayBars(20, 2003, 1, 2, 1800);
    }

    HealthyPortfolio() {
        fixtures::Security acme = MakeSecurity(1, "ACME", "ACME CORP", DailyBars());
        acme.LongName = "ACME CORPORATION OF AMERICA";
        // EMASTER's copy of the first date is unset, as in many real files: nothing keeps it in step.
        acme.FirstDateCopy = 19000101;
        Files.Add(acme);
        fixtures::Security tick = MakeSecurity(2, "TICK", "TICK INTRADAY", IntradayBars());
        tick.Fields = fixtures::StandardFields(7, true);
        tick.DataFormat = 'I';
        tick.FirstDateCopy = 19000101;
        Files.Add(tick);
        Files.Emaster.Write = true;
        Files.Extended.push_back(fixtures::ExtendedSecurity(256, "WIDE", "WIDE WORLD TRADING", DailyBars()));
    }

    fixtures::Security& Acme() { return std::get<fixtures::Security>(Files.Entries[0]); }
    fixtures::Security& Tick() { return std::get<fixtures::Security>(Files.Entries[1]); }
    fixtures::Security& Wide() { return Files.Extended[0]; }

    // EMASTER's first (offset 64) or last (72) date of a security, as an IEEE float.
    static void SetEmasterDate(fixtures::Security& security, int offset, float date) {
        std::uint8_t bytes[4];
        std::memcpy(bytes, &date, sizeof bytes);
        for (int i = 0; i < 4; ++i) {
            security.IndexPatches[offset + i] = bytes[i];
        }
    }

    void Write(const std::filesystem::path& directory) const {
        fixtures::WritePortfolio(directory, Files);
        for (const auto& [name, bytes] : ExtraFiles) {
            fixtures::WriteFileBytes(directory / name, bytes);
        }
        for (const auto& [name, source] : Copies) {
            fixtures::WriteFileBytes(directory / name, fixtures::ReadFileBytes(directory / source));
        }
    }
};

}  // namespace editing_test
