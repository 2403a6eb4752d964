/*
 * Keeps one atomic counter for each type name and hands out references to them, so that counting
 * itself takes no lock. The registry's mutex guards only the map, both when a counter is looked up
 * and during a visit of those that are not zero.
 */
#include "vyr/objects/ObjectCount.h"

#include "objects/Immortal.h"

#include <cxxabi.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace Vyr::Objects {
namespace {

/// Counters are filed by type name, which is the same in every module and outlives a plug-in.
struct CounterRegistry {
    // Recursive, because a visit runs with it held and its callback may ask for a counter on the
    // same thread.
    std::recursive_mutex mutex;
    std::map<std::string, std::atomic<int>> counters;
};

std::string ReadableName(const std::string& mangled) {
    // __cxa_demangle returns memory from malloc, hence free. A name it cannot read is returned as
    // it came.
    const std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, nullptr), &std::free);
    return demangled ? demangled.get() : mangled;
}

} // namespace

std::atomic<int>& ObjectCounterOf(const std::type_info& type) {
    CounterRegistry& registry = Immortal<CounterRegistry>();
    const std::lock_guard lock(registry.mutex);
    // Creates the counter at zero on first use. Map nodes do not move and none is erased, so the
    // reference stays valid.
    return registry.counters[type.name()];
}

void VisitLiveObjectCounts(void (*visit)(void* user, const char* className, int count), void* user) {
    CounterRegistry& registry = Immortal<CounterRegistry>();
    const std::lock_guard lock(registry.mutex);
    for (const auto& [name, counter] : registry.counters) {
        if (const int count = counter.load(std::memory_order_relaxed); count != 0) {
            // The name is a temporary: the callback must copy it to keep it.
            visit(user, ReadableName(name).c_str(), count);
        }
    }
}

} // namespace Vyr::Objects
