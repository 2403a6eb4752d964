/*
 * Provides a spin lock for many readers or one writer, the waiting step its loops share, and a
 * size for pools of mutexes. The whole lock is one atomic word that is changed by compare and
 * exchange or by single atomic operations. A waiting writer raises a flag that turns new readers
 * away, so a steady stream of them cannot keep it out.
 */
#include "vyr/objects/Threads.h"

#include <algorithm>
#include <thread>

namespace Vyr::Objects::Threads {
namespace {

// The state of a ReadWriteSpinMutex: two flags below the number of readers.
constexpr std::uint32_t kWriter = 1;
constexpr std::uint32_t kWriterWaiting = 2;
// Readers are counted from the third bit up: three readers and a waiting writer make 3 * 4 + 2 =
// 14.
constexpr std::uint32_t kOneReader = 4;

} // namespace

void Backoff::Pause() {
    constexpr int kMostSpins = 16;
    // The number of spins doubles up to this limit; after that the thread gives up its time slice,
    // so that a long wait does not burn a core.
    if (mSpins > kMostSpins) {
        std::this_thread::yield();
        return;
    }
#if defined(__x86_64__) || defined(__i386__)
    for (int i = 0; i < mSpins; ++i) {
        __builtin_ia32_pause();
    }
#endif
    mSpins *= 2;
}

void ReadWriteSpinMutex::lock() {
    for (Backoff backoff;; backoff.Pause()) {
        std::uint32_t state = mState.load(std::memory_order_relaxed);
        if ((state & ~kWriterWaiting) != 0) {
            mState.fetch_or(kWriterWaiting, std::memory_order_relaxed);
        } else if (mState.compare_exchange_weak(state, kWriter, std::memory_order_acquire)) {
            // Storing kWriter alone has also cleared the waiting flag. Other writers still waiting
            // raise it again on their next turn.
            return;
        }
    }
}

void ReadWriteSpinMutex::unlock() {
    // Clears just the writer bit, so a flag raised in the meantime goes on holding back readers.
    mState.fetch_and(~kWriter, std::memory_order_release);
}

void ReadWriteSpinMutex::lock_shared() {
    for (Backoff backoff;; backoff.Pause()) {
        // A thread that has a share must not ask for a second one: with a writer waiting, each
        // would wait for the other.
        std::uint32_t state = mState.load(std::memory_order_relaxed);
        if ((state & (kWriter | kWriterWaiting)) == 0 &&
            mState.compare_exchange_weak(state, state + kOneReader, std::memory_order_acquire)) {
            return;
        }
    }
}

void ReadWriteSpinMutex::unlock_shared() {
    mState.fetch_sub(kOneReader, std::memory_order_release);
}

bool ReadWriteSpinMutex::UpgradeToWriter() {
    // Only a lone reader can keep its hold: two that each waited for the other would never get on.
    std::uint32_t state = mState.load(std::memory_order_relaxed);
    while ((state & ~kWriterWaiting) == kOneReader) {
        // Goes from reader to writer in one step, so what was read under the share still holds.
        if (mState.compare_exchange_weak(state, kWriter, std::memory_order_acquire)) {
            return true;
        }
    }
    // Another writer may get in between these two calls. The caller has the write lock either way,
    // but false means that it must check again what it read before.
    unlock_shared();
    lock();
    return false;
}

int MutexPoolSize(float mutexesPerThread) {
    const auto threads = static_cast<float>(std::max(std::thread::hardware_concurrency(), 1u));
    // hardware_concurrency may return 0, hence the floor of 1 above. The last bit makes the size
    // odd: 8 threads with 2 each give 17.
    return std::max(static_cast<int>(threads * mutexesPerThread), 1) | 1;
}

} // namespace Vyr::Objects::Threads
