#pragma once

// CSV texts of fixture bars, as `bars` writes them, for the tests that bring data in.

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/portfolio_fixture.h"

namespace import_fixtures {

inline bool HasField(const std::vector<fixtures::FieldSpec>& fields, fixtures::Field kind) {
    for (const fixtures::FieldSpec& field : fields) {
        if (field.Kind == kind) {
            return true;
        }
    }
    return false;
}

inline std::string IsoDate(std::int32_t fileDate) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", 1900 + fileDate / 10000, (fileDate / 100) % 100,
                  fileDate % 100);
    return text;
}

inline std::string IsoTime(std::int32_t fileTime) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", fileTime / 10000, (fileTime / 100) % 100,
                  fileTime % 100);
    return text;
}

// Enough digits that every float reads back to itself.
inline std::string Number(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

// Date,Time,Open,High,Low,Close,Volume,OpenInterest with an empty cell for each field not in fields.
inline std::string CsvOf(const std::vector<fixtures::Bar>& bars,
                         const std::vector<fixtures::FieldSpec>& fields) {
    using fixtures::Field;
    std::string text = "Date,Time,Open,High,Low,Close,Volume,OpenInterest\n";
    for (const fixtures::Bar& bar : bars) {
        text += IsoDate(bar.Date) + ",";
        text += HasField(fields, Field::Time) ? IsoTime(bar.Time) : std::string();
        const struct {
            Field Kind;
            float Value;
        } values[] = {{Field::Open, bar.Open},   {Field::High, bar.High},  {Field::Low, bar.Low},
                      {Field::Close, bar.Close}, {Field::Vol, bar.Volume}, {Field::OI, bar.OpenInterest}};
        for (const auto& value : values) {
            text += ",";
            text += HasField(fields, value.Kind) ? Number(value.Value) : std::string();
        }
        text += "\n";
    }
    return text;
}

// The security as the fixture writer describes what an import writes: no F<n>.DOP, file type 101,
// the time frame in every index, nothing at XMASTER @80, the name cut to 16 in MASTER and kept whole
// in EMASTER's long name.
inline fixtures::Security ImportedSecurity(std::uint16_t fileNumber, const std::string& symbol,
                                           const std::string& name, std::vector<fixtures::Bar> bars,
                                           std::vector<fixtures::FieldSpec> fields, char periodicity = 'D',
                                           std::uint16_t minutes = 0) {
    fixtures::Security security;
    security.FileNumber = fileNumber;
    security.Symbol = symbol;
    security.DataFormat = periodicity;
    security.Fields = std::move(fields);
    security.Bars = std::move(bars);
    security.WriteDop = false;
    security.FileType = 101;
    security.IntradayMinutes = minutes;
    security.XmasterCollectionDate = 0;
    if (fileNumber > 255) {
        security.IssueName = name;
    } else {
        std::string cut = name.substr(0, 16);
        while (!cut.empty() && cut.back() == ' ') {
            cut.pop_back();
        }
        security.IssueName = cut;
        security.LongName = name.size() > 16 ? name : std::string();
    }
    return security;
}

}  // namespace import_fixtures
