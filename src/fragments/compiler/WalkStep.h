#pragma once

// The steps of the compilers' walks of a fragment graph. A step is written as the recursive function that it
// is, and awaits the steps upstream of it with `co_await` where a function would call itself; its frame lies
// on the heap, and one loop drives the steps of a walk, so that a chain of any length takes no more of the
// thread's stack than a single fragment. Hosts run compilations on threads of 512 KiB and less.

#include <coroutine>
#include <cstddef>
#include <exception>
#include <utility>
#include <vector>

namespace Vyr::Devices {

/// The frames of the steps of one thread that have ended, for steps to come.
class FramePool {
public:
    static void* Take(std::size_t size) {
        for (Kept& kept : Shelf()) {
            if (kept.size == size && kept.count > 0) {
                return kept.frames[--kept.count];
            }
        }
        return ::operator new(size);
    }
    static void Give(void* frame, std::size_t size) {
        for (Kept& kept : Shelf()) {
            if (kept.size == 0) {
                kept.size = size;
            }
            if (kept.size == size) {
                if (kept.count < kKeptPerSize) {
                    kept.frames[kept.count++] = frame;
                    return;
                }
                break;
            }
        }
        ::operator delete(frame);
    }

private:
    /// As deep as a walk through a material goes; a deeper walk's frames beyond these go back at once.
    static constexpr int kKeptPerSize = 64;
    /// The steps of both compilers come in a dozen sizes or so.
    static constexpr int kSizes = 16;

    struct Kept {
        std::size_t size = 0;
        int count = 0;
        void* frames[kKeptPerSize];
    };
    struct Frames {
        Kept shelf[kSizes];
        ~Frames() {
            for (Kept& kept : shelf) {
                while (kept.count > 0) {
                    ::operator delete(kept.frames[--kept.count]);
                }
            }
        }
    };
    static Kept (&Shelf())[kSizes] {
        thread_local Frames frames;
        return frames.shelf;
    }
};

/// One step of a walk, which answers whether the walk goes on. Awaited, it runs to its end before the step
/// that awaits it goes on; `Run` runs a step that nothing awaits.
class [[nodiscard]] WalkStep {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;
    /// The steps of one walk that have begun and not ended, the innermost last.
    using Stack = std::vector<std::coroutine_handle<>>;

    struct promise_type {
        bool answer = false;
        Stack* stack = nullptr;

        // A walk makes and ends a frame for every output that it reaches: the last few frames of each size
        // are kept for the next, which spares the allocator most of them.
        static void* operator new(std::size_t size) { return FramePool::Take(size); }
        static void operator delete(void* frame, std::size_t size) { FramePool::Give(frame, size); }

        WalkStep get_return_object() { return WalkStep(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_value(bool value) { answer = value; }
        // Nothing that a step calls throws but a failed allocation, which ends the process as elsewhere.
        void unhandled_exception() noexcept { std::terminate(); }
    };

    WalkStep(WalkStep&& other) noexcept : mHandle(std::exchange(other.mHandle, nullptr)) {}
    WalkStep(const WalkStep&) = delete;
    WalkStep& operator=(const WalkStep&) = delete;
    WalkStep& operator=(WalkStep&&) = delete;
    ~WalkStep() {
        if (mHandle) {
            mHandle.destroy();
        }
    }

    bool await_ready() const noexcept { return false; }
    /// Hands the step to the loop that drives the walk of `awaiting`, which runs it next.
    template <class Promise>
    void await_suspend(std::coroutine_handle<Promise> awaiting) const {
        Stack& stack = *awaiting.promise().stack;
        mHandle.promise().stack = &stack;
        stack.push_back(mHandle);
    }
    bool await_resume() const noexcept { return mHandle.promise().answer; }

    /// Runs the step, and every step that it awaits, to the end; the step's answer.
    bool Run() && {
        // A walk rarely goes deeper than a few dozen fragments.
        constexpr std::size_t kTypicalDepth = 64;
        Stack stack;
        stack.reserve(kTypicalDepth);
        mHandle.promise().stack = &stack;
        stack.push_back(mHandle);
        while (!stack.empty()) {
            const std::coroutine_handle<> step = stack.back();
            step.resume();
            if (step.done()) {
                stack.pop_back();
            }
        }
        return mHandle.promise().answer;
    }

private:
    explicit WalkStep(Handle handle) : mHandle(handle) {}

    Handle mHandle;
};

} // namespace Vyr::Devices
