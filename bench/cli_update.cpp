#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_ratios.h"
#include "cli/command_table.h"
#include "editing/import/new_portfolio.h"
#include "qfile/little_endian.h"
#include "qfile/mbf.h"
#include "tests/support/portfolio_fixture.h"

// barvane-cli update, in two settings, each against a reference measured in the same run:
// - one day's file into a portfolio of 2,846 securities (255 in MASTER and EMASTER, 2,591 in XMASTER)
//   of 5,000 daily bars each, against a floor that appends the same records to the same files (and
//   their header counts) and flushes once;
// - the whole history of 215 securities (about 360,000 rows, one file per day) into an empty
//   portfolio, against importing each security from a CSV of its own into an empty portfolio.
namespace {

constexpr int MasterSecurities = 255;
constexpr int ExtendedSecurities = 2591;
constexpr int Securities = MasterSecurities + ExtendedSecurities;
constexpr int BarsEach = 5000;
constexpr std::size_t RecordLength = 28;  // DATE OPEN HIGH LOW CLOSE VOL OI

const fixtures::TempDir& LargePortfolio() {
    static const std::unique_ptr<fixtures::TempDir> directory = [] {
        auto made = std::make_unique<fixtures::TempDir>();
        fixtures::WritePortfolio(made->Path(),
                                 fixtures::ModernPortfolio(MasterSecurities, ExtendedSecurities, BarsEach));
        // On the disk before anything is timed: else the first flush timed writes the whole portfolio.
        ::sync();
        return made;
    }();
    return *directory;
}

std::string Symbol(int index) {
    return index < MasterSecurities ? "S" + std::to_string(index + 1)
                                    : "X" + std::to_string(256 + index - MasterSecurities);
}

std::string DataName(int index) {
    return index < MasterSecurities ? "F" + std::to_string(index + 1) + ".DAT"
                                    : "F" + std::to_string(256 + index - MasterSecurities) + ".MWD";
}

// Each run appends the next day after every bar the portfolio holds (the update's and the floor's
// alike), so that nothing is held already.
std::int32_t NextDay() {
    static int day = 0;
    const int n = day++;
    return fixtures::AddDays(fixtures::FileDate(2040, 1, 1), n);
}

float Price(int index) {
    return 10.0F + static_cast<float>(index % 97) * 0.25F;
}

void OneDayUpdate2846(benchmark::State& state) {
    const std::string directory = LargePortfolio().Text();
    const fixtures::TempDir scratch;
    const std::string file = (scratch / "day.csv").string();
    std::string output;
    std::string errors;
    for (auto _ : state) {
        state.PauseTiming();
        const std::int32_t day = NextDay();
        const std::string date = std::to_string(fixtures::FullDate(day));
        std::string text;
        for (int i = 0; i < Securities; ++i) {
            const std::string price = std::to_string(Price(i));
            text +=
                Symbol(i) + "," + date + "," + price + "," + price + "," + price + "," + price + ",1000,0\n";
        }
        fixtures::WriteFileBytes(file, std::vector<std::uint8_t>(text.begin(), text.end()));
        state.ResumeTiming();
        output.clear();
        cli::Output out(&output);
        cli::Output err(&errors);
        const std::vector<std::string> arguments = {"update", directory, file};
        if (cli::RunCli(arguments, out, err) != cli::ExitOk) {
            out.Flush();
            state.SkipWithError((output + errors).c_str());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * Securities);
    // The process's peak so far: the update's own, as long as writing the portfolio took less.
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    state.counters["PeakRssMB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(OneDayUpdate2846)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The floor: each security's record of the day written at its file's end and its header's count
// raised, every file opened once; then one flush of the file system.
void AppendFloor2846(benchmark::State& state) {
    const std::string directory = LargePortfolio().Text();
    std::uint8_t record[RecordLength];
    for (auto _ : state) {
        const std::int32_t day = NextDay();
        for (int i = 0; i < Securities; ++i) {
            const int fd = ::open((directory + DataName(i)).c_str(), O_RDWR | O_CLOEXEC);
            std::uint8_t header[4];
            if (fd < 0 || ::pread(fd, header, 4, 0) != 4) {
                state.SkipWithError("cannot open a data file");
                return;
            }
            const std::uint16_t last = qfile::LoadU16Le(header + 2);
            qfile::FloatToMbf(static_cast<float>(day), record);
            for (int field = 1; field < 7; ++field) {
                qfile::FloatToMbf(field == 5 ? 1000.0F : field == 6 ? 0.0F : Price(i), record + 4 * field);
            }
            qfile::StoreU16Le(header + 2, static_cast<std::uint16_t>(last + 1));
            const off_t at = static_cast<off_t>(last) * static_cast<off_t>(RecordLength);
            if (::pwrite(fd, record, RecordLength, at) != static_cast<ssize_t>(RecordLength) ||
                ::pwrite(fd, header + 2, 2, 2) != 2) {
                state.SkipWithError("cannot write a data file");
                ::close(fd);
                return;
            }
            ::close(fd);
        }
        const int folder = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::syncfs(folder);
        ::close(folder);
    }
    state.SetItemsProcessed(state.iterations() * Securities);
}
BENCHMARK(AppendFloor2846)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The 215 securities of the history: every fifth intraday, 600 to 2,750 bars each.
constexpr int HistorySecurities = 215;

struct History {
    fixtures::TempDir Directory;
    std::string DayFolder;              // one file per day, all securities' rows of that day
    std::vector<std::string> CsvFiles;  // one per security, as bars writes it
    std::vector<std::string> Symbols;
    std::vector<bool> Intraday;
    std::int64_t Rows = 0;
};

std::string Number(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

const History& TheHistory() {
    static const std::unique_ptr<History> history = [] {
        auto made = std::make_unique<History>();
        made->DayFolder = (made->Directory / "days").string();
        std::filesystem::create_directories(made->DayFolder);
        std::map<std::int32_t, std::string> days;
        for (int index = 0; index < HistorySecurities; ++index) {
            const bool intraday = index % 5 == 4;
            const int count = 600 + (index * 1237) % 2150;
            const std::vector<fixtures::Bar> bars = intraday ? fixtures::MakeIntradayBars(count, 2004, 1, 5)
                                                             : fixtures::MakeDailyBars(count, 1994, 1, 3);
            const std::string symbol = (intraday ? "I" : "D") + std::to_string(index);
            std::string csv = "Date,Time,Open,High,Low,Close,Volume,OpenInterest\n";
            for (const fixtures::Bar& bar : bars) {
                char date[16];
                std::snprintf(date, sizeof date, "%08d", fixtures::FullDate(bar.Date));
                char time[16];
                std::snprintf(time, sizeof time, "%06d", bar.Time);
                const std::string values = Number(bar.Open) + "," + Number(bar.High) + "," + Number(bar.Low) +
                                           "," + Number(bar.Close) + "," + Number(bar.Volume) + "," +
                                           Number(bar.OpenInterest);
                days[bar.Date] +=
                    symbol + "," + (intraday ? "1" : "D") + "," + date + "," + time + "," + values + "\n";
                csv += std::string(date) + "," + (intraday ? time : "") + "," + values + "\n";
            }
            made->Rows += count;
            const std::string path = (made->Directory / (symbol + ".csv")).string();
            fixtures::WriteFileBytes(path, std::vector<std::uint8_t>(csv.begin(), csv.end()));
            made->CsvFiles.push_back(path);
            made->Symbols.push_back(symbol);
            made->Intraday.push_back(intraday);
        }
        for (const auto& [day, rows] : days) {
            const std::string text =
                "<TICKER>,<PER>,<DTYYYYMMDD>,<TIME>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>,<OPENINT>\n" + rows;
            fixtures::WriteFileBytes(made->DayFolder + "/" + std::to_string(fixtures::FullDate(day)) + ".csv",
                                     std::vector<std::uint8_t>(text.begin(), text.end()));
        }
        return made;
    }();
    return *history;
}

// Runs the command lines into a new empty portfolio each run; only the commands are timed.
void IntoEmptyPortfolio(
    benchmark::State& state,
    const std::function<std::vector<std::vector<std::string>>(const std::string&)>& commands) {
    const fixtures::TempDir root;
    int run = 0;
    std::string output;
    std::string errors;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string directory = (root / ("p" + std::to_string(run++))).string();
        if (!editing::CreatePortfolio(directory).Ok()) {
            state.SkipWithError("cannot make the portfolio");
            break;
        }
        const std::vector<std::vector<std::string>> lines = commands(directory);
        state.ResumeTiming();
        for (const std::vector<std::string>& line : lines) {
            output.clear();
            cli::Output out(&output);
            cli::Output err(&errors);
            if (cli::RunCli(line, out, err) != cli::ExitOk) {
                out.Flush();
                state.SkipWithError((output + errors).c_str());
                return;
            }
        }
        state.PauseTiming();
        std::filesystem::remove_all(directory);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * TheHistory().Rows);
}

void HistoryUpdate215(benchmark::State& state) {
    const History& history = TheHistory();
    IntoEmptyPortfolio(state, [&history](const std::string& directory) {
        return std::vector<std::vector<std::string>>{{"update", directory, history.DayFolder, "--create"}};
    });
}
BENCHMARK(HistoryUpdate215)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void HistoryImports215(benchmark::State& state) {
    const History& history = TheHistory();
    IntoEmptyPortfolio(state, [&history](const std::string& directory) {
        std::vector<std::vector<std::string>> lines;
        for (std::size_t i = 0; i < history.CsvFiles.size(); ++i) {
            lines.push_back({"import", directory, history.CsvFiles[i], "--symbol", history.Symbols[i],
                             "--name", history.Symbols[i]});
        }
        return lines;
    });
}
BENCHMARK(HistoryImports215)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(
        argc, argv,
        {{"OneDayUpdate2846", "AppendFloor2846", 3.0}, {"HistoryUpdate215", "HistoryImports215", 2.0}});
}
