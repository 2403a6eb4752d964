// This program is a host that replaces operator new.

#include "support/TestAllocator.h"
#include "vyr/effects/parameters/Annotations.h"
#include "vyr/objects/KString.h"
#include "vyr/objects/PluginHandler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>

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

// Lookups run for every annotation that an effect file names, so the host sees them in its own count.
TEST(HostAllocation, AnAnnotationIsFoundWithoutAllocating) {
    Devices::Annotations annotations;
    const std::string longest(1023, 'N');
    ASSERT_TRUE(annotations.Add("UIName", "Noise"));
    ASSERT_TRUE(annotations.Add(longest.c_str(), 1));
    const std::string lowered(longest.size(), 'n');

    const int before = sHostAllocations;
    EXPECT_NE(annotations.Find("uiNAME"), nullptr);
    EXPECT_NE(annotations.Find(lowered.c_str()), nullptr);
    EXPECT_EQ(sHostAllocations - before, 0);
}

} // namespace
} // namespace Vyr::Objects
