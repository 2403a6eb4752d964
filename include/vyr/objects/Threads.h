#pragma once

#include "vyr/objects/Fwd.h"

#include <atomic>
#include <bit>
#include <mutex>
#include <utility>
#include <vector>

// Every mutex here has the standard's operations, so the standard guards work too. Copying one gives a new,
// unlocked mutex, so that a class with a mutex member can still be copied.
namespace Vyr::Objects::Threads {

/// A mutex that its holder may lock again.
class Mutex {
public:
    Mutex() = default;
    Mutex(const Mutex&) {}
    Mutex& operator=(const Mutex&) { return *this; }

    void lock() { mMutex.lock(); }
    bool try_lock() { return mMutex.try_lock(); }
    void unlock() { mMutex.unlock(); }

private:
    std::recursive_mutex mMutex;
};

/// Waits a little longer at each call: first by spinning, then by giving up the processor.
class VYR_OBJECTS_API Backoff {
public:
    void Pause();

private:
    int mSpins = 1;
};

/// A mutex for sections of a few instructions. Not recursive.
class SpinMutex {
public:
    SpinMutex() = default;
    SpinMutex(const SpinMutex&) {}
    SpinMutex& operator=(const SpinMutex&) { return *this; }

    void lock() {
        for (Backoff backoff; !try_lock();) {
            backoff.Pause();
        }
    }

    bool try_lock() {
        return !mLocked.load(std::memory_order_relaxed) && !mLocked.exchange(true, std::memory_order_acquire);
    }

    void unlock() { mLocked.store(false, std::memory_order_release); }

private:
    std::atomic<bool> mLocked = false;
};

/// Admits many readers or one writer; a waiting writer holds new readers off. Not recursive.
class VYR_OBJECTS_API ReadWriteSpinMutex {
public:
    ReadWriteSpinMutex() = default;
    ReadWriteSpinMutex(const ReadWriteSpinMutex&) {}
    ReadWriteSpinMutex& operator=(const ReadWriteSpinMutex&) { return *this; }

    void lock();
    void unlock();
    void lock_shared();
    void unlock_shared();

    /// Turns the caller's read lock into the write lock. False if it had to let go in between, in which case
    /// whatever was read may have changed.
    bool UpgradeToWriter();

private:
    std::atomic<std::uint32_t> mState = 0;
};

/// Holds a mutex until the scope ends. It may start empty and take one later.
template <class MutexType = Mutex>
class [[nodiscard]] Lock {
public:
    Lock() = default;
    explicit Lock(MutexType& mutex) { Acquire(mutex); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    ~Lock() { Release(); }

    void Acquire(MutexType& mutex) {
        Release();
        mutex.lock();
        mHeld = &mutex;
    }

    /// False, without waiting, when another thread holds the mutex.
    bool TryAcquire(MutexType& mutex) {
        Release();
        mHeld = mutex.try_lock() ? &mutex : nullptr;
        return mHeld != nullptr;
    }

    void Release() {
        if (mHeld) {
            std::exchange(mHeld, nullptr)->unlock();
        }
    }

private:
    MutexType* mHeld = nullptr;
};

/// The size of a pool with so many mutexes per hardware thread. It is odd, to spread aligned addresses.
VYR_OBJECTS_API int MutexPoolSize(float mutexesPerThread);

/// Mutexes shared among objects that are too many to have one each. Two objects may get the same mutex.
template <class MutexType = Mutex>
class MutexPool {
public:
    static constexpr float DEFAULT_MUTEXES_PER_THREAD = 3.4687209f;

    explicit MutexPool(float mutexesPerThread = DEFAULT_MUTEXES_PER_THREAD)
        : mMutexes(static_cast<std::size_t>(MutexPoolSize(mutexesPerThread))) {}

    int Count() const { return static_cast<int>(mMutexes.size()); }

    MutexType& MutexFor(const void* object) const {
        return mMutexes[std::rotr(reinterpret_cast<std::uintptr_t>(object), 16) % mMutexes.size()];
    }

private:
    mutable std::vector<MutexType> mMutexes;
};

} // namespace Vyr::Objects::Threads
