#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

// Figures as ratios to a reference measured in the same run: the console report as usual, then one
// line per ratio with its target. With --benchmark_repetitions the medians are compared, otherwise
// the single runs.
namespace bench {

struct Ratio {
    std::string Name;       // the benchmark measured, as its report names it ("SplitSearch/255")
    std::string Reference;  // the benchmark it is divided by
    double Limit = 0;       // the target: at most this ratio (0: none, the figure is only shown)
    // With Difference, the figure is Name's time less Reference's, in milliseconds, and Limit its
    // target in milliseconds.
    bool Difference = false;
};

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    explicit RatioReporter(std::vector<Ratio> ratios) : m_ratios(std::move(ratios)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        benchmark::ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) {
                continue;
            }
            std::string name = run.run_name.function_name;
            if (!run.run_name.args.empty()) {
                name += "/" + run.run_name.args;
            }
            const double seconds =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "median") {
                    m_medians[name] = seconds;
                }
            } else {
                m_single[name] = seconds;
            }
        }
    }

    void Finalize() override {
        benchmark::ConsoleReporter::Finalize();
        if (m_ratios.empty()) {
            return;
        }
        std::printf("\nRatios in this run (%s real time):\n", m_medians.empty() ? "single-run" : "median");
        for (const Ratio& ratio : m_ratios) {
            const double* name = Time(ratio.Name);
            const double* reference = Time(ratio.Reference);
            if (name == nullptr || reference == nullptr || *reference <= 0) {
                std::printf("  %-44s / %-36s   not measured\n", ratio.Name.c_str(), ratio.Reference.c_str());
                continue;
            }
            const double value = ratio.Difference ? (*name - *reference) * 1e3 : *name / *reference;
            std::printf("  %-44s %c %-36s %7.3f%s", ratio.Name.c_str(), ratio.Difference ? '-' : '/',
                        ratio.Reference.c_str(), value, ratio.Difference ? " ms" : "");
            if (ratio.Limit > 0) {
                std::printf("   target at most %.2f%s: %s", ratio.Limit, ratio.Difference ? " ms" : "",
                            value <= ratio.Limit ? "met" : "NOT MET");
            }
            std::printf("\n");
        }
        std::fflush(stdout);
    }

  private:
    const double* Time(const std::string& name) const {
        for (const auto* table : {&m_medians, &m_single}) {
            if (const auto found = table->find(name); found != table->end()) {
                return &found->second;
            }
        }
        return nullptr;
    }

    std::vector<Ratio> m_ratios;
    std::map<std::string, double> m_medians;
    std::map<std::string, double> m_single;
};

// The benchmark program's run with the ratios reported after it; returns main's status.
inline int RunWithRatios(int argc, char** argv, std::vector<Ratio> ratios) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter(std::move(ratios));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench
