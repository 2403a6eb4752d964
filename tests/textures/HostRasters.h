/*
 * Fakes a back-end's texture, mappable raster and target, so that tests can drive what their base
 * classes share. The texture's contents are a string: WriteToFile stores it, and ReloadFromFile
 * brings it back and marks the texture active again. DeviceObject hands out the object itself as
 * the device's handle, so a test sees activation as a null or non-null pointer. Public flags let a
 * test choose whether eviction and writes report success.
 */
#pragma once

// Rasters as a host's own back-end might derive them: the contents are a string that the page file holds
// as it is, and a switch makes the back-end evict instead of paging.

#include "vyr/textures/MappableRaster.h"
#include "vyr/textures/Target.h"
#include "vyr/textures/Texture.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace Vyr::Devices {

class HostTexture : public ASimpleTexture {
public:
    explicit HostTexture(AVirtualDevice* device, EFormat format = EFORMAT_R8G8B8A8_UNORM)
        : ASimpleTexture(device) {
        mWidth = 4;
        mHeight = 4;
        mFormat = format;
        MipLevels(1);
        ArraySlices(1);
    }
    HostTexture(const HostTexture&) = default;
    HostTexture& operator=(const HostTexture&) = default;

    using ASimpleTexture::Activate;
    using ASimpleTexture::CalcMipLevels;
    using ASimpleTexture::ComputeSize;
    using ASimpleTexture::PageToDisk;

    void ReleaseToCache() override {}
    using ASimpleTexture::DeviceObject;
    // Activates first if asked to. Without that request an inactive texture gives null and stays
    // inactive, so a caller can look without causing a load.
    void* DeviceObject(bool activate, bool, bool) override {
        return (!activate || Activate()) && IsActivated() ? this : nullptr;
    }
    AMappableRaster* FaceRaster(int) override { return nullptr; }
    bool GenerateMipMaps() override { return false; }
    bool WriteToFile(const KString& path) override {
        // The stream is a temporary, so it is flushed and closed before the return. With
        // mWritesFail set the bytes still go out, but the caller is told that they did not.
        std::ofstream(ToUtf8(path.Text()), std::ios::binary) << mContents;
        return !mWritesFail;
    }
    // Takes the whole file whatever size or format is asked for. An empty file gives an empty
    // string, which still counts as loaded.
    bool ReloadFromFile(const KString& path, int, int, int, EFormat, int) override {
        std::ostringstream contents;
        contents << std::ifstream(ToUtf8(path.Text()), std::ios::binary).rdbuf();
        mContents = contents.str();
        mIsActivated = true;
        // Counts reloads, so that a load can be told from a texture that stayed active.
        ++mLoadStamp;
        return true;
    }
    bool OnDeviceLost() override { return false; }
    bool OnDeviceDispose() override { return false; }
    bool OnDeviceRestored() override { return false; }
    void DisposeResource() override { mContents.clear(); }
    // One flag answers both this and MakeResident, so a texture that can be evicted can also be
    // brought back.
    bool Evict() override { return mEvicts; }
    bool MakeResident() override { return mEvicts; }

    std::string mContents;
    bool mEvicts = false;
    bool mWritesFail = false;
};

/// A raster of a host's back-end that maps nothing.
class HostRaster : public AMappableRaster {
public:
    HostRaster(ASimpleTexture* texture, int index, void* object) : AMappableRaster(texture, index, object) {}
    HostRaster(const HostRaster&) = default;
    HostRaster& operator=(const HostRaster&) = default;

    void* Map(EAccessFlags, int*, int*) override { return nullptr; }
    void Unmap() override {}
};

class HostTarget : public ATarget {
public:
    explicit HostTarget(AVirtualDevice* device) : ATarget(device) {
        mWidth = 4;
        mHeight = 2;
        mFormat = EFORMAT_R8G8B8A8_UNORM;
    }
    HostTarget(const HostTarget&) = default;
    HostTarget& operator=(const HostTarget&) = default;

    using ATarget::Activate;
    using ATarget::IsActive;
    using ATarget::mArraySize;
    using ATarget::MemoryConsumption;
    using ATarget::mIsCube;
    using ATarget::PageToDisk;

    using ATarget::DeviceObject;
    void* DeviceObject(bool activate, bool, bool) override {
        return (!activate || Activate()) && IsActive() ? this : nullptr;
    }
    bool OnDeviceLost() override { return false; }
    bool OnDeviceDispose() override { return false; }
    bool OnDeviceRestored() override { return false; }
    void DisposeResource() override {}
    bool Evict() override { return mEvicts; }
    bool MakeResident() override { return mEvicts; }

    // On from the start, unlike in HostTexture: a target evicts unless a test turns this off.
    bool mEvicts = true;
};

} // namespace Vyr::Devices
