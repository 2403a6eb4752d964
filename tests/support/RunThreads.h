#pragma once

#include <latch>
#include <thread>
#include <vector>

namespace Vyr::Test {

/// Runs `work(index)` on so many threads, released at the same moment, and waits for them all.
template <class Work>
void RunThreads(int count, Work work) {
    std::latch ready(count);
    std::vector<std::jthread> threads;
    for (int index = 0; index < count; ++index) {
        threads.emplace_back([&, index] {
            ready.arrive_and_wait();
            work(index);
        });
    }
}

} // namespace Vyr::Test
