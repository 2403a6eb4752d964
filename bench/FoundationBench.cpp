/*
 * Times appending a million ints to ListOfInts and summing them, against the same work on
 * std::vector.
 */
#include "Row.h"
#include "vyr/objects/List.h"

#include <numeric>
#include <vector>

namespace Vyr::Bench {
namespace {

template <class List, class Append>
void AppendAndScan(benchmark::State& state, Append append) {
    constexpr int kCount = 1'000'000;
    for (auto _ : state) {
        // Created anew in each iteration, so growing from empty is part of the time.
        List list;
        for (int i = 0; i < kCount; ++i) {
            append(list, i);
        }
        // Summed in 64 bits, since the total of 499,999,500,000 does not fit an int.
        benchmark::DoNotOptimize(std::accumulate(list.begin(), list.end(), std::int64_t{0}));
    }
}

void OurList(benchmark::State& state) {
    AppendAndScan<Objects::ListOfInts>(state, [](auto& list, int value) { list.Add(value); });
}

void StandardVector(benchmark::State& state) {
    AppendAndScan<std::vector<int>>(state, [](auto& list, int value) { list.push_back(value); });
}

const Row kList("foundation.list", 1.2, OurList, StandardVector);

} // namespace
} // namespace Vyr::Bench
