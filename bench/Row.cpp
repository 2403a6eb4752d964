/*
 * Registers the two sides of each row with Google Benchmark, runs those that the command line
 * selects and prints the ratio of their costs against the row's target. Rows are namespace-scope
 * constants, so their constructors fill the target map and the benchmark list before main starts.
 * The reporter then collects costs under the names "<row>/ours" and "<row>/reference", and the
 * table joins them by those names once all runs are over.
 */
#include "Row.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace Vyr::Bench {
namespace {

constexpr int kRepetitions = 5;
constexpr double kSecondsPerRepetition = 0.2;

// A local static, because rows in other source files are constructed before main in no fixed
// order, and the map must exist when the first of them registers.
std::map<std::string, double>& Targets() {
    static std::map<std::string, double> targets;
    return targets;
}

// Takes a copy, so sorting leaves the caller's turn order alone. An even count averages the middle
// two: 1, 2, 4, 8 gives 3. The list must not be empty.
double Median(std::vector<double> values) {
    std::ranges::sort(values);
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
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

    // Sorts out three kinds of run. A failed one sets the exit code and yields no cost. The median
    // aggregate is the result of a plain row. A run with a single repetition is one turn of an
    // alternating row. The separate repetitions of a plain row and its other aggregates match none
    // of these and are not printed.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) {
                mFailed = true;
                ConsoleReporter::ReportRuns({run});
            } else if (run.aggregate_name == "median") {
                mCosts[run.run_name.function_name] = CostOf(run);
                ConsoleReporter::ReportRuns({run});
            } else if (run.repetitions == 1) {
                // The function name leaves out the turn argument, so all turns of a side gather
                // under one key, in the order in which they ran.
                mTurns[run.run_name.function_name].push_back(CostOf(run));
                ConsoleReporter::ReportRuns({run});
            }
        }
    }

    void PrintTable() const {
        std::puts("");
        // The targets include rows that the filter left out; those have no costs and print
        // nothing. A row has its costs in either mCosts or mTurns, so at most one line appears for
        // it.
        for (const auto& [name, target] : Targets()) {
            const auto ours = mCosts.find(name + "/ours");
            const auto reference = mCosts.find(name + "/reference");
            if (ours != mCosts.end() && reference != mCosts.end()) {
                const double ratio = ours->second / reference->second;
                std::printf("%s %.2f %g %s\n", name.c_str(), ratio, target, ratio <= target ? "ok" : "MISS");
            }
            PrintTurns(name, target);
        }
    }

    bool Failed() const { return mFailed; }

private:
    // Seconds per item if the work reported items, otherwise time per iteration in the benchmark's
    // unit. The units cancel in a ratio only if both sides of a row take the same branch. With
    // 2,000,000 items per second the cost is 0.0000005.
    static double CostOf(const Run& run) {
        const auto rate = run.counters.find("items_per_second");
        return rate != run.counters.end() ? 1.0 / rate->second : run.GetAdjustedRealTime();
    }

    void PrintTurns(const std::string& name, double target) const {
        const auto ours = mTurns.find(name + "/ours");
        const auto reference = mTurns.find(name + "/reference");
        // A failed turn records no cost. With unequal counts the turns no longer pair up, so the
        // row gets no line.
        if (ours == mTurns.end() || reference == mTurns.end() ||
            ours->second.size() != reference->second.size()) {
            return;
        }
        std::vector<double> ratios;
        for (std::size_t turn = 0; turn < ours->second.size(); ++turn) {
            ratios.push_back(ours->second[turn] / reference->second[turn]);
        }
        // With costs 2, 3, 4 against 1, 2, 4 the medians give 3 / 2 = 1.50, and the turns range
        // from 1.00 to 2.00.
        const double ratio = Median(ours->second) / Median(reference->second);
        std::printf("%s %.2f %g %s, turns from %.2f to %.2f\n", name.c_str(), ratio, target,
                    ratio <= target ? "ok" : "MISS", std::ranges::min(ratios), std::ranges::max(ratios));
    }

    std::map<std::string, double> mCosts;
    std::map<std::string, std::vector<double>> mTurns; ///< The cost of each turn, in turn order.
    bool mFailed = false;
};

} // namespace

AlternatingRow::AlternatingRow(const char* name, double target, int iterationsPerTurn, Work ours,
                               Work reference) {
    Targets()[name] = target;
    // Benchmarks run in the order in which they are registered.
    for (int turn = 0; turn < kTurns; ++turn) {
        // Registering both sides inside the turn loop is what interleaves them: ours 0, reference
        // 0, ours 1 and so on.
        for (const auto& [side, work] : {std::pair("/ours", ours), std::pair("/reference", reference)}) {
            benchmark::RegisterBenchmark((std::string(name) + side).c_str(), work)
                ->Arg(turn)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(iterationsPerTurn)
                ->Repetitions(1);
        }
    }
}

Row::Row(const char* name, double target, Work ours, Work reference) {
    Targets()[name] = target;
    Register(std::string(name) + "/ours", ours);
    Register(std::string(name) + "/reference", reference);
}

} // namespace Vyr::Bench

/// Runs the rows whose names begin with the argument. A miss is no failure; work that could not run is.
int main(int argc, char** argv) {
    // Removes the library's own flags from argv, so that what is left in argv[1] is the row
    // prefix.
    benchmark::Initialize(&argc, argv);
    Vyr::Bench::MedianReporter reporter;
    // The prefix is used as a regular expression: "mesh.weld" also selects mesh.weld_one_core, and
    // no argument leaves "^", which matches every row.
    benchmark::RunSpecifiedBenchmarks(&reporter, std::string("^") + (argc > 1 ? argv[1] : ""));
    reporter.PrintTable();
    return reporter.Failed() ? 1 : 0;
}
