#pragma once

#include "vyr/objects/Fwd.h"

#include <atomic>
#include <typeinfo>

namespace Vyr::Objects {

/// The live-object counter of a class: one per process, whichever module asks for it. It is never freed.
VYR_OBJECTS_API std::atomic<int>& ObjectCounterOf(const std::type_info& type);

/// Calls `visit` with the readable name and the count of every class whose count is not 0.
VYR_OBJECTS_API void VisitLiveObjectCounts(void (*visit)(void* user, const char* className, int count),
                                           void* user);

} // namespace Vyr::Objects

/// Counts the live objects of `T`, those of derived classes included. The class adds `VYR_COUNTED(T)`.
template <class T>
class NetObjectCountImpl {
public:
    static int NetObjectCount() { return Counter().load(std::memory_order_relaxed); }
    static void IncreaseNetObjectCount() { Counter().fetch_add(1, std::memory_order_relaxed); }
    static void DecreaseNetObjectCount() { Counter().fetch_sub(1, std::memory_order_relaxed); }

protected:
    NetObjectCountImpl() { IncreaseNetObjectCount(); }
    NetObjectCountImpl(const NetObjectCountImpl&) noexcept { IncreaseNetObjectCount(); }
    NetObjectCountImpl& operator=(const NetObjectCountImpl&) = default;
    ~NetObjectCountImpl() { DecreaseNetObjectCount(); }

private:
    static std::atomic<int>& Counter() {
        static std::atomic<int>& mNetObjectCount = Vyr::Objects::ObjectCounterOf(typeid(T));
        return mNetObjectCount;
    }
};

// clang-format off
/// Declares a class's own counter, hiding those of its bases.
#define VYR_COUNTED(Class)                                                                             \
    static int NetObjectCount() { return ::NetObjectCountImpl<Class>::NetObjectCount(); }              \
    static void IncreaseNetObjectCount() { ::NetObjectCountImpl<Class>::IncreaseNetObjectCount(); }    \
    static void DecreaseNetObjectCount() { ::NetObjectCountImpl<Class>::DecreaseNetObjectCount(); }

/// `VYR_COUNTED` for a class derived from `ARefCounted`.
#define VYR_COUNTED_OBJECT(Class)                                                                      \
    VYR_COUNTED(Class)                                                                                 \
    int CurObjectCount() const override { return NetObjectCount(); }
// clang-format on
