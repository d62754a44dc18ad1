#pragma once

// The portfolio the health-check tests damage one way at a time: every index (MASTER, EMASTER,
// XMASTER) and every kind of data file (daily and intraday F<n>.DAT, F<n>.MWD), all in agreement.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/editing/editing_fixtures.h"
#include "tests/support/extended_index_fixture.h"

namespace editing_test {

struct HealthyPortfolio {
    fixtures::Portfolio Master;                        // F1 ACME daily, F2 TICK intraday
    std::vector<fixtures::EmasterRecordSpec> Emaster;  // F1 and F2 again, with long names
    std::vector<fixtures::XmasterRecordSpec> Xmaster;  // F256 WIDE
    fixtures::Security WideBars;                       // F256.MWD's bars (only Bars is used)
    bool WriteWide = true;
    // Written last, over whatever the rest wrote.
    std::map<std::string, std::vector<std::uint8_t>> ExtraFiles;

    static std::vector<fixtures::Bar> DailyBars() { return fixtures::MakeDailyBars(10); }
    // Half-hourly: bars 0 to 14 on the first day, 15 to 19 on the next.
    static std::vector<fixtures::Bar> IntradayBars() {
        return fixtures::MakeIntradayBars(20, 2003, 1, 2, 1800);
    }

    HealthyPortfolio() {
        Master.Add(MakeSecurity(1, "ACME", "ACME CORP", DailyBars()));
        fixtures::Security tick = MakeSecurity(2, "TICK", "TICK INTRADAY", IntradayBars());
        tick.Fields = fixtures::StandardFields(7, true);
        tick.DataFormat = 'I';
        Master.Add(tick);
        const std::vector<fixtures::Bar> intraday = IntradayBars();
        fixtures::EmasterRecordSpec acme = fixtures::MakeEmasterRecord(1, "ACME", "ACME CORP");
        acme.LongName = "ACME CORPORATION OF AMERICA";
        acme.FirstDate = static_cast<float>(DailyBars().front().Date);
        acme.LastDate = static_cast<float>(DailyBars().back().Date);
        Emaster.push_back(acme);
        fixtures::EmasterRecordSpec tickRecord = fixtures::MakeEmasterRecord(2, "TICK", "TICK INTRADAY");
        tickRecord.FieldCount = 8;
        tickRecord.FieldBits = fixtures::IntradayFieldBits;
        tickRecord.Periodicity = 'I';
        tickRecord.FirstDate = static_cast<float>(intraday.front().Date);
        tickRecord.LastDate = static_cast<float>(intraday.back().Date);
        Emaster.push_back(tickRecord);
        WideBars.Bars = DailyBars();
        fixtures::XmasterRecordSpec wide = fixtures::MakeXmasterRecord(256, "WIDE", "WIDE WORLD TRADING");
        wide.FirstDate = fixtures::Yyyymmdd(WideBars.Bars.front().Date);
        wide.LastDate = fixtures::Yyyymmdd(WideBars.Bars.back().Date);
        Xmaster.push_back(wide);
    }

    fixtures::Security& Acme() { return std::get<fixtures::Security>(Master.Entries[0]); }
    fixtures::Security& Tick() { return std::get<fixtures::Security>(Master.Entries[1]); }
    fixtures::Security& Wide() { return WideBars; }

    void Write(const std::filesystem::path& directory) const {
        fixtures::WritePortfolio(directory, Master);
        fixtures::WriteFileBytes(directory / "EMASTER", fixtures::EmasterBytes(Emaster));
        fixtures::WriteFileBytes(directory / "XMASTER", fixtures::XmasterBytes(Xmaster));
        if (WriteWide) {
            fixtures::WriteFileBytes(directory / "F256.MWD",
                                     fixtures::BitsDataFileBytes(WideBars.Bars, fixtures::DailyFieldBits));
        }
        for (const auto& [name, bytes] : ExtraFiles) {
            fixtures::WriteFileBytes(directory / name, bytes);
        }
    }
};

}  // namespace editing_test
