#pragma once

#include "Row.h"

#include <tbb/global_control.h>

namespace Vyr::Bench {

/// While it lives, oneTBB runs every parallel loop on the calling thread alone, so that a row can weigh our
/// work per core against a reference that uses one.
class OneCore {
public:
    OneCore() = default;
    OneCore(const OneCore&) = delete;
    OneCore& operator=(const OneCore&) = delete;

private:
    tbb::global_control mLimit{tbb::global_control::max_allowed_parallelism, 1};
};

/// The same work, measured with oneTBB held to one thread.
template <auto kWork>
void OnOneCore(benchmark::State& state) {
    const OneCore oneCore;
    kWork(state);
}

} // namespace Vyr::Bench
