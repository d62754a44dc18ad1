/*
 * Times complete child processes from spawn to exit, so loading and process teardown count along
 * with the work. Small builders turn the benchmark file lists into argument vectors, and each
 * benchmark passes one command to RunEach, which spawns it once per iteration through Run. The
 * command, and any portfolio it needs, is evaluated before RunEach enters its timed loop, so that
 * setup stays out of the measured time.
 */
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "bench/bench_portfolio.h"
#include "bench/bench_ratios.h"

// POSIX leaves the declaration of environ to the program; Run passes it on so that the child
// inherits this environment.
extern char** environ;

// Whole processes, as users run them, timed in turn in one run: barvane-cli export and bars beside the
// floor's own process and `cat` of the same data files (the plain read), each writing to /dev/null;
// and a verb's fixed cost (process start, locale, listing) as `symbols` of a one-security portfolio
// beside `true`.
namespace {

// Runs the command with its output to /dev/null; false when it cannot be started or fails.
bool Run(const std::vector<std::string>& command) {
    // The pointers borrow the strings in command, which outlive the spawn and the wait. The cast
    // is there because posix_spawn takes char* rather than const char*.
    std::vector<char*> arguments;
    for (const std::string& argument : command) {
        arguments.push_back(const_cast<char*>(argument.c_str()));
    }
    // argv has to end with a null pointer.
    arguments.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // Error text is dropped too, so the exit status is all that tells of a failure in the child.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    // posix_spawn does not search PATH, so the first element has to be a path to the program, and
    // command must not be empty.
    const int started = posix_spawn(&child, arguments[0], &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) {
        return false;
    }
    int status = 0;
    // A wait interrupted by a signal returns -1 and is repeated, so the status is read only once
    // the child has been reaped.
    while (::waitpid(child, &status, 0) < 0) {
    }
    // A child killed by a signal counts as failed, as does any nonzero exit code.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void RunEach(benchmark::State& state, const std::vector<std::string>& command) {
    for (auto _ : state) {
        if (!Run(command)) {
            state.SkipWithError(("cannot run " + command[0]).c_str());
            break;
        }
    }
}

constexpr const char* BarsHeader = "Date,Time,Open,High,Low,Close,Volume,OpenInterest";
constexpr const char* ExportHeader =
    "Portfolio,FileNumber,Symbol,Date,Time,Open,High,Low,Close,Volume,OpenInterest";

std::vector<std::string> FloorCommand(const char* header, const std::vector<bench::FloorFile>& files) {
    std::vector<std::string> command = {BARVANE_FLOOR_PATH, header};
    for (const bench::FloorFile& file : files) {
        command.insert(command.end(), {file.WithTime ? "I" : "D", file.Prefix, file.DataPath});
    }
    return command;
}

std::vector<std::string> CatCommand(const std::vector<bench::FloorFile>& files) {
    std::vector<std::string> command = {"/bin/cat"};
    for (const bench::FloorFile& file : files) {
        command.push_back(file.DataPath);
    }
    return command;
}

std::vector<bench::FloorFile> LongSeriesFiles() {
    // The name is appended without a separator, so Text() has to end in a slash.
    return {{bench::LongSeriesPortfolio().Text() + "F1.DAT", true, {}}};
}

void ProcessCatExport(benchmark::State& state) {
    RunEach(state, CatCommand(bench::ExportPortfolio().Files));
}
// Wall time is used because the work happens in the child, whose CPU time is not part of this
// process's own.
BENCHMARK(ProcessCatExport)->Unit(benchmark::kMillisecond)->UseRealTime();

void ProcessFloorExport(benchmark::State& state) {
    RunEach(state, FloorCommand(ExportHeader, bench::ExportPortfolio().Files));
}
BENCHMARK(ProcessFloorExport)->Unit(benchmark::kMillisecond)->UseRealTime();

void ProcessCliExport(benchmark::State& state) {
    // The CLI gets only the directory, while the floor and cat are handed every data file's path.
    RunEach(state, {BARVANE_CLI_PATH, "export", bench::ExportPortfolio().Directory.Text()});
}
BENCHMARK(ProcessCliExport)->Unit(benchmark::kMillisecond)->UseRealTime();

void ProcessCatBars65000(benchmark::State& state) {
    RunEach(state, CatCommand(LongSeriesFiles()));
}
BENCHMARK(ProcessCatBars65000)->Unit(benchmark::kMillisecond)->UseRealTime();

void ProcessFloorBars65000(benchmark::State& state) {
    RunEach(state, FloorCommand(BarsHeader, LongSeriesFiles()));
}
BENCHMARK(ProcessFloorBars65000)->Unit(benchmark::kMillisecond)->UseRealTime();

void ProcessCliBars65000(benchmark::State& state) {
    RunEach(state, {BARVANE_CLI_PATH, "bars", bench::LongSeriesPortfolio().Text(), bench::LongSeriesKey});
}
BENCHMARK(ProcessCliBars65000)->Unit(benchmark::kMillisecond)->UseRealTime();

void ProcessTrue(benchmark::State& state) {
    RunEach(state, {"/bin/true"});
}
BENCHMARK(ProcessTrue)->Unit(benchmark::kMillisecond)->UseRealTime();

void ProcessCliSymbolsOfOne(benchmark::State& state) {
    RunEach(state, {BARVANE_CLI_PATH, "symbols", bench::LongSeriesPortfolio().Text()});
}
BENCHMARK(ProcessCliSymbolsOfOne)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // Rows refer to benchmarks by the names BENCHMARK takes from the functions, so renaming a
    // function means changing its rows too.
    return bench::RunWithRatios(argc, argv,
                                {
                                    {"ProcessFloorExport", "ProcessCatExport", 3.5},
                                    {"ProcessCliExport", "ProcessFloorExport", 1.3},
                                    {"ProcessCliExport", "ProcessCatExport", 2.4},
                                    {"ProcessFloorBars65000", "ProcessCatBars65000", 3.5},
                                    {"ProcessCliBars65000", "ProcessFloorBars65000", 1.3},
                                    {"ProcessCliBars65000", "ProcessCatBars65000", 2.4},
                                    {"ProcessCliSymbolsOfOne", "ProcessTrue", 2.0, true},
                                });
}
