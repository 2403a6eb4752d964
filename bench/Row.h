#pragma once

#include <benchmark/benchmark.h>

namespace Vyr::Bench {

using Work = void (*)(benchmark::State& state);

/// One line of the speed table: our wall time over a reference's, measured in the same run. Define it as a
/// constant at namespace scope. Work that calls `SetItemsProcessed` is compared per item, other work per
/// iteration; both sides of a row must do the same.
class Row {
public:
    Row(const char* name, double target, Work ours, Work reference);
};

/// A row whose two sides take turns, one repetition each of so many iterations, so that what they share (a
/// device, the driver's caches, the machine's load) weighs on both alike. Its line gives the ratio of the
/// medians and the spread of the ratios of the turns. A side learns its turn from `Turn`.
class AlternatingRow {
public:
    AlternatingRow(const char* name, double target, int iterationsPerTurn, Work ours, Work reference);

    static constexpr int kTurns = 9;
    static int Turn(const benchmark::State& state) { return static_cast<int>(state.range(0)); }
    static bool LastTurn(const benchmark::State& state) { return Turn(state) == kTurns - 1; }
};

} // namespace Vyr::Bench
