// This program is a host that replaces operator new.

#include "support/TestAllocator.h"
#include "vyr/objects/KString.h"
#include "vyr/objects/PluginHandler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

namespace {

std::atomic<int> sHostAllocations = 0;

} // namespace

void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
    ++sHostAllocations;
    return std::malloc(bytes);
}

void* operator new(std::size_t bytes) {
    if (void* block = operator new(bytes, std::nothrow)) {
        return block;
    }
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept {
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}

namespace Vyr::Objects {
namespace {

TEST(HostAllocation, TheDeviceLibraryExportsNoOperatorNew) {
    const PluginHandler::Handle devices = PluginHandler::AttachPlugin(Intern(L"libVyrDevices.so"));
    ASSERT_NE(devices, nullptr);
    // A search that starts at the library goes on to what it links, so this finds the runtime's operator.
    const auto found =
        reinterpret_cast<void* (*)(std::size_t)>(PluginHandler::GetProcAddress(devices, "_Znwm"));
    ASSERT_NE(found, nullptr);

    Vyr::Test::TestAllocator allocator;
    static void* sKept = found(1);
    EXPECT_NE(sKept, nullptr);
    EXPECT_EQ(allocator.Allocations(), 0);
    PluginHandler::FreePlugin(devices);
}

TEST(HostAllocation, TheHostKeepsItsOwnOperatorAndAlsoServesTheSystem) {
    Vyr::Test::TestAllocator allocator;
    const int before = sHostAllocations;
    const std::unique_ptr<int> own(new int);
    EXPECT_EQ(allocator.Allocations(), 0);

    // The block crosses from the system to the host.
    operator delete(VyrAllocate(8));
    EXPECT_EQ(sHostAllocations - before, 2);
}

} // namespace
} // namespace Vyr::Objects
