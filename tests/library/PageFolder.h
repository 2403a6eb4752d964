/*
 * Points the system's temporary directory at a scratch folder while a test object lives, measures
 * what is stored there, and checks at destruction that neither files nor counted memory remain.
 */
#pragma once

#include "support/ScratchFolder.h"
#include "vyr/objects/MemoryMonitor.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/system/Sys.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

namespace Vyr::Devices {

/// Gives the system a temporary folder of its own, which must be empty again after the shutdown.
class PageFolder {
protected:
    PageFolder() { Sys::ApplicationTempDirectory(ToWide(mFolder.Root())); }

    // The body runs before mFolder is destroyed, so the folder still exists when it is inspected.
    ~PageFolder() {
        EXPECT_TRUE(std::filesystem::is_empty(mFolder.Root()));
        Sys::ApplicationTempDirectory({});
        EXPECT_EQ(ObjModel::mMemoryMonitor->SystemMemory(), 0);
        EXPECT_EQ(ObjModel::mMemoryMonitor->DeviceMemory(), 0);
    }

    std::int64_t BytesOnDisk() const {
        std::int64_t bytes = 0;
        for (const std::filesystem::directory_entry& entry :
             std::filesystem::recursive_directory_iterator(mFolder.Root())) {
            // Folders count as 0, since only a regular file has a dependable size.
            bytes += entry.is_regular_file() ? static_cast<std::int64_t>(entry.file_size()) : 0;
        }
        return bytes;
    }

private:
    Vyr::Test::ScratchFolder mFolder;
};

} // namespace Vyr::Devices
