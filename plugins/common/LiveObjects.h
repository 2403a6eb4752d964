#pragma once

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace Vyr::Devices {

/// The objects of one class that are alive in a plug-in, so that its shutdown can destroy those that nobody
/// else will. Define one `constinit` at namespace scope. It is never destroyed: a host may shut the system
/// down from a static destructor of its own, which runs after the statics of a module loaded later are gone.
/// The list holds no memory once `DeleteAll` has run, so unloading the module leaks nothing.
template <class T>
class LiveObjects {
public:
    constexpr LiveObjects() : mState() {}
    LiveObjects(const LiveObjects&) = delete;
    LiveObjects& operator=(const LiveObjects&) = delete;
    ~LiveObjects() {}

    void Add(T* object) {
        const std::lock_guard lock(mState.mutex);
        mState.objects.push_back(object);
    }

    void Remove(T* object) {
        const std::lock_guard lock(mState.mutex);
        std::erase(mState.objects, object);
    }

    /// Destroys, by `Delete`, every object still listed. Their destructors may call `Remove`.
    void DeleteAll() {
        std::unique_lock lock(mState.mutex);
        const std::vector<T*> objects = std::exchange(mState.objects, {});
        lock.unlock();
        for (T* object : objects) {
            object->Delete();
        }
    }

private:
    struct State {
        std::mutex mutex;
        std::vector<T*> objects;
    };

    union {
        State mState;
    };
};

} // namespace Vyr::Devices
