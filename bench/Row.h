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

} // namespace Vyr::Bench
