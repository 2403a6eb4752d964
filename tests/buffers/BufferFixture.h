#pragma once

#include "support/SystemFixture.h"
#include "vyr/buffers/DeviceBuffer.h"
#include "vyr/buffers/MappedBuffer.h"
#include "vyr/buffers/Pager.h"
#include "vyr/objects/MemoryMonitor.h"
#include "vyr/system/FileHandler.h"
#include "vyr/system/caches/BufferCache.h"

#include <cstring>
#include <functional>
#include <numeric>
#include <vector>

namespace Vyr::Devices {

using Vyr::Test::SystemTest;

/// A page file in memory that a test can make fail.
class FakeDisk : public IBinaryIOHandler {
public:
    /// Takes the place of the pager's current page file, which must still be empty.
    static FakeDisk& Install(BinaryPager& pager) {
        auto* disk = new FakeDisk;
        pager.CurrentPageFileEntry()->PageFileHandler(disk);
        return *disk;
    }

    int Read(void* buffer, int size) override {
        const int moved = std::clamp(Size() - mPosition, 0, fails() ? size / 2 : size);
        std::copy_n(bytes.data() + mPosition, moved, static_cast<char*>(buffer));
        mPosition += moved;
        return moved;
    }

    int Write(const void* buffer, int size) override {
        const int moved = std::clamp(capacity - mPosition, 0, fails() ? size / 2 : size);
        bytes.resize(std::max(Size(), mPosition + moved));
        std::copy_n(static_cast<const char*>(buffer), moved, bytes.data() + mPosition);
        mPosition += moved;
        return moved;
    }

    void Seek(int offset) override { mPosition = offset; }
    void Close() override { closes(); }
    int Size() const override { return int(bytes.size()); }

    std::vector<char> bytes;
    int capacity = 1 << 30;
    /// Asked at each transfer; one that fails moves half of its bytes.
    std::function<bool()> fails = [] { return false; };
    std::function<void()> closes = [] {};

private:
    int mPosition = 0;
};

/// Fails the test unless the memory monitor is left as it was found.
class BufferTest : public SystemTest {
protected:
    ~BufferTest() override {
        EXPECT_EQ(SystemBytes(), 0);
        EXPECT_EQ(DeviceBytes(), 0);
    }

    std::int64_t SystemBytes() const { return ObjModel::mMemoryMonitor->SystemMemory() - mSystemAtStart; }
    std::int64_t DeviceBytes() const { return ObjModel::mMemoryMonitor->DeviceMemory() - mDeviceAtStart; }

    void UseDevice(const SimulatedBuffers& buffers) {
        DiagnosticSetup setup;
        setup.caps.buffers = buffers;
        mDevice = CreateDiagDevice(setup);
    }

    BufferCache& Cache() const { return *BufferCache::Of(mDevice); }

    AutoPtr<AIndexBuffer> MakeIndices(const std::vector<std::uint32_t>& indices, EBufferState state,
                                      EElementFormat format = EElementFormat::Index32,
                                      EResourceUsage usage = EResourceUsage::Default) const {
        return Cache().Acquire(int(indices.size()), format, false, indices.data(), usage, EAccessFlags::None,
                               state);
    }

    /// Without a format, each word is a vertex.
    AutoPtr<AVertexBuffer> MakeVertices(const std::vector<float>& words, EBufferState state,
                                        AVertexFormat* format = nullptr, int minCapacity = 0) const {
        const int count = int(words.size()) / (format ? format->Stride() : 1);
        return Cache().Acquire(format, count, minCapacity, words.data(), EResourceUsage::Default,
                               EAccessFlags::None, state);
    }

    AVirtualDevice* mDevice = CreateDiagDevice();

private:
    const std::int64_t mSystemAtStart = ObjModel::mMemoryMonitor->SystemMemory();
    const std::int64_t mDeviceAtStart = ObjModel::mMemoryMonitor->DeviceMemory();
};

/// 0, 1, 2 and so on.
template <class T>
std::vector<T> Ramp(int count, T first = 0) {
    std::vector<T> values(count);
    std::iota(values.begin(), values.end(), first);
    return values;
}

/// Empty when the buffer cannot be mapped.
inline std::vector<std::uint32_t> Contents(AIndexBuffer* buffer) {
    return MappedIndices(buffer).Visit(
        [](auto span) { return std::vector<std::uint32_t>(span.begin(), span.end()); });
}

/// The whole capacity of a stream.
inline std::vector<float> Contents(AVertexBuffer* buffer, int stream = 0) {
    const MappedStream mapped(buffer, stream);
    return {mapped.Data(), mapped.Data() + (mapped ? buffer->CapacityInFloats(stream) : 0)};
}

/// Eight indices 0 to 7 that claim more device memory than they take, and do not survive the loss or the
/// disposal of their device.
struct PaddedDeviceBuffer : ADeviceBuffer {
    PaddedDeviceBuffer() : ADeviceBuffer(nullptr) {}

    void* DeviceObject() override { return this; }
    void ReleaseGPUResource() override {}
    std::uint64_t DeviceSizeInMemory(std::uint64_t) const override { return 4096; }
    bool Update(int, int, const void*, bool) override { return false; }
    bool IsMappable(EAccessFlags) const override { return true; }
    void* Map(EAccessFlags, unsigned first, unsigned) override { return &indices[first]; }
    void UnMap() override {}
    bool NeedsDiskCopy() const override { return false; }
    bool OnDeviceLostRelease() override { return true; }
    bool OnDeviceDisposeRelease() override { return true; }

    std::vector<std::uint32_t> indices = Ramp<std::uint32_t>(8);
};

} // namespace Vyr::Devices
