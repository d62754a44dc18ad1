/*
 * Times a recursive search for portfolio directories, bare and with a progress callback, and the
 * find command as a yardstick. All three share one generated tree, built on first use and before
 * the timed loop, so its creation is not measured. The tree counts the portfolios it plants, and
 * the bare walk has to return exactly that many.
 */
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "browser/portfolio_walk.h"
#include "tests/support/portfolio_fixture.h"

// Declared outside the unnamed namespace, where it would name a different variable from the C
// library's.
extern char** environ;

// The discovery walk against `find -xdev -iname MASTER -type f` over the same generated tree of
// 20,000 directories: eight subdirectories per directory, a few plain files in each, a MASTER file in
// every 40th directory, and some hidden directories the walk skips.
namespace {

constexpr int kDirectories = 20000;

struct Tree {
    fixtures::TempDir Root;
    int Portfolios = 0;
};

const Tree& TheTree() {
    static Tree tree;
    static const bool built = [] {
        namespace fs = std::filesystem;
        std::vector<fs::path> level{tree.Root.Path()};
        int made = 0;
        // Builds level by level: 8, 64, 512 and 4,096 directories make 4,680, and the fifth level
        // stops at the remaining 15,320. The inner loop tests the limit too, so the total is
        // exact.
        while (made < kDirectories) {
            std::vector<fs::path> next;
            for (const fs::path& parent : level) {
                for (int i = 0; i < 8 && made < kDirectories; ++i, ++made) {
                    const fs::path dir = parent / ("dir" + std::to_string(i));
                    fs::create_directory(dir);
                    std::ofstream(dir / "notes.txt") << "x";
                    if (made % 40 == 0) {
                        // Multiples of 40 below 20,000 give 500 portfolios, half named in upper
                        // case and half in lower, so a case-sensitive search would find only 250.
                        std::ofstream(dir / (made % 80 == 0 ? "MASTER" : "master")) << "m";
                        std::ofstream(dir / "F1.DAT") << "d";
                        ++tree.Portfolios;
                    }
                    // Adds 40 hidden directories, which count neither towards made nor as parents
                    // for the next level.
                    if (made % 500 == 0) fs::create_directory(dir / ".cache");
                    next.push_back(dir);
                }
            }
            level = std::move(next);
        }
        return true;
    }();
    (void)built;
    return tree;
}

void DiscoveryWalk(benchmark::State& state) {
    const Tree& tree = TheTree();
    const std::string root = tree.Root.Path().string();
    for (auto _ : state) {
        const std::vector<std::string> found = browser::FindPortfolioDirectories(root);
        if (static_cast<int>(found.size()) != tree.Portfolios) {
            state.SkipWithError("the walk missed portfolios");
            return;
        }
        benchmark::DoNotOptimize(found.data());
    }
    state.counters["directories"] = kDirectories;
}
BENCHMARK(DiscoveryWalk)->Unit(benchmark::kMillisecond);

// The same walk with a progress function that, like the search dialog, looks at the clock on every
// report and repaints at most every 30 ms.
void DiscoveryWalkWithThrottledProgress(benchmark::State& state) {
    const Tree& tree = TheTree();
    const std::string root = tree.Root.Path().string();
    for (auto _ : state) {
        // The clock starts with the walk, so the first repaint comes after 30 ms at the earliest;
        // copying the path stands in for the painting.
        auto last = std::chrono::steady_clock::now();
        int repaints = 0;
        std::string shown;
        const std::vector<std::string> found =
            browser::FindPortfolioDirectories(root, [&](const std::string& directory, int) {
                const auto now = std::chrono::steady_clock::now();
                if (now - last >= std::chrono::milliseconds(30)) {
                    last = now;
                    shown = directory;
                    ++repaints;
                }
            });
        benchmark::DoNotOptimize(found.data());
        benchmark::DoNotOptimize(repaints);
    }
}
BENCHMARK(DiscoveryWalkWithThrottledProgress)->Unit(benchmark::kMillisecond);

void FindXdevIname(benchmark::State& state) {
    const std::string root = TheTree().Root.Path().string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Output is discarded, so showing the paths on a terminal does not enter the time.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> args = {"find", root, "-xdev", "-iname", "MASTER", "-type", "f"};
    std::vector<char*> argv;
    // The pointers lead into the strings of args, which must stay unchanged while argv is in use;
    // the list has to end in a null pointer.
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    for (auto _ : state) {
        pid_t pid = 0;
        if (posix_spawnp(&pid, "find", &actions, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("find cannot be started");
            break;
        }
        int status = 0;
        // Waiting makes the pass last until find has ended, and also reaps the child, so no
        // zombies pile up over the iterations.
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            // Leaves by break, as above, so the file actions are still destroyed after the loop.
            state.SkipWithError("find failed");
            break;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
}
BENCHMARK(FindXdevIname)->Unit(benchmark::kMillisecond);

}  // namespace
