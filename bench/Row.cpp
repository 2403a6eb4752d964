#include "Row.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace Vyr::Bench {
namespace {

constexpr int kRepetitions = 5;
constexpr double kSecondsPerRepetition = 0.2;

std::map<std::string, double>& Targets() {
    static std::map<std::string, double> targets;
    return targets;
}

void Register(const std::string& name, Work work) {
    benchmark::RegisterBenchmark(name.c_str(), work)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond)
        ->MinTime(kSecondsPerRepetition)
        ->Repetitions(kRepetitions);
}

/// Prints each median as it comes and keeps it for the table.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    MedianReporter() : ConsoleReporter(OO_None) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) {
                mFailed = true;
                ConsoleReporter::ReportRuns({run});
            } else if (run.aggregate_name == "median") {
                const auto rate = run.counters.find("items_per_second");
                mCosts[run.run_name.function_name] =
                    rate != run.counters.end() ? 1.0 / rate->second : run.GetAdjustedRealTime();
                ConsoleReporter::ReportRuns({run});
            }
        }
    }

    void PrintTable() const {
        std::puts("");
        for (const auto& [name, target] : Targets()) {
            const auto ours = mCosts.find(name + "/ours");
            const auto reference = mCosts.find(name + "/reference");
            if (ours != mCosts.end() && reference != mCosts.end()) {
                const double ratio = ours->second / reference->second;
                std::printf("%s %.2f %g %s\n", name.c_str(), ratio, target, ratio <= target ? "ok" : "MISS");
            }
        }
    }

    bool Failed() const { return mFailed; }

private:
    std::map<std::string, double> mCosts;
    bool mFailed = false;
};

} // namespace

Row::Row(const char* name, double target, Work ours, Work reference) {
    Targets()[name] = target;
    Register(std::string(name) + "/ours", ours);
    Register(std::string(name) + "/reference", reference);
}

} // namespace Vyr::Bench

/// Runs the rows whose names begin with the argument. A miss is no failure; work that could not run is.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Vyr::Bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter, std::string("^") + (argc > 1 ? argv[1] : ""));
    reporter.PrintTable();
    return reporter.Failed() ? 1 : 0;
}
