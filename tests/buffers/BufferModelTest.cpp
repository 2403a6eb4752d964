// Random sequences of operations on a buffer must leave it with the contents of a plain vector.

#include "buffers/BufferFixture.h"
#include "vyr/objects/Scope.h"

#include <random>

namespace Vyr::Test {
namespace {

using namespace Devices;

// One parameter set of the suite. A flag that a row leaves out keeps the default of
// SimulatedBuffers, and badDisk puts a FakeDisk under the pager.
struct Scenario {
    const char* name;
    SimulatedBuffers device;
    bool badDisk = false;
};

// Elements in each buffer and in its model. Both element types take four bytes, so a full copy is
// 24 * 4 = 96 bytes.
constexpr int kCount = 24;

/// Lets one test drive both kinds of buffer.
struct Indices {
    using Buffer = AIndexBuffer;
    using Element = std::uint32_t;

    static void* Map(Buffer& b, EAccessFlags access, int first, int count, EBufferState state) {
        return b.Map(access, first, count, state);
    }
    static void UnMap(Buffer& b, int first, int count) { b.UnMap(first, count); }
    static bool Update(Buffer& b, int first, int count, const void* data) {
        return b.Update(first, count, data);
    }
    // Gives the system copy without mapping, so that looking at it neither moves data nor counts
    // as a reader.
    static const void* SystemCopy(Buffer& b) { return b.SysBuffer(); }
};

// The buffers are made without a format, so a vertex is a single float and the ranges mean the
// same as for indices. Everything goes to stream 0.
struct Vertices {
    using Buffer = AVertexBuffer;
    using Element = float;

    static void* Map(Buffer& b, EAccessFlags access, int first, int count, EBufferState state) {
        return b.Map(0, access, first, count, state);
    }
    static void UnMap(Buffer& b, int first, int count) { b.UnMap(0, first, count); }
    static bool Update(Buffer& b, int first, int count, const void* data) {
        return b.Update(0, first, count, data);
    }
    static const void* SystemCopy(Buffer& b) { return b.SysBuffer(0); }
};

class BufferModel : public BufferTest, public testing::WithParamInterface<Scenario> {
protected:
    // The disk goes in before any buffer exists, since FakeDisk::Install() needs a page file that
    // is still empty.
    BufferModel() {
        UseDevice(GetParam().device);
        if (GetParam().badDisk) {
            mDisk = &FakeDisk::Install(*DiskManager::BinaryPager(true));
            // While mFaults holds, one transfer in four stops halfway. With mFaults off the test
            // short-circuits and draws no random number.
            mDisk->fails = [this] { return mFaults && Below(4) == 0; };
        }
    }

    // Gives 0 to limit - 1, so limit must be above 0. Each call advances the one generator, hence
    // an added or removed draw changes all the steps after it.
    int Below(int limit) { return int(mRandom() % unsigned(limit)); }
    bool Coin() { return Below(2) == 0; }

    // The bound of Below() must match the length of the array.
    EBufferState AnyCreationState() {
        using enum EBufferState;
        return std::array{Disk, System, Device, DeviceFromDisk, DeviceAndSystem}[Below(5)];
    }

    /// Nothing but the disk may make an operation fail, and then there must be a warning.
    void ExpectWorkedOrWarned(bool worked) {
        // Messages() empties the list as it returns it, so it is read once and both checks use the
        // result.
        const bool warned = !Messages().empty();
        EXPECT_TRUE(worked || warned);
        EXPECT_TRUE(mDisk || !warned);
    }

    // Makes one random move between disk, memory and device. The contents must not change, which
    // CheckCopies() verifies afterwards.
    void Page(IBuffer& buffer) {
        using enum EBufferState;
        const EBufferState before = buffer.BufferState();
        // None, enough for old buffers to be paged, and full. Each call draws anew, so the two
        // pressures vary independently.
        const auto pressure = [&] { return std::array{0.0f, 0.8f, 1.0f}[Below(3)]; };
        bool worked = true;
        switch (Below(9)) {
            case 0: worked = buffer.PageToDisk(); break;
            case 1: ExpectWorkedOrWarned(buffer.TransferToHWMemory()); break;
            case 2: worked = buffer.PageSysToDisk(Coin() ? FreeSystemCopy : Disk); break;
            case 3: worked = buffer.PageToSysMemory(Coin() ? System : Transient); break;
            case 4: worked = buffer.PageHWToDisk(); break;
            case 5: worked = buffer.PageToHWMemory(); break;
            case 6: buffer.RealizeToSysMemory(Coin()); break;
            case 7: buffer.RealizeToHWMemory(Coin()); break;
            // Below(20) puts the asking frame 0 to 19 frames ahead. With a limit of 10, the ages
            // 11 to 19 count as old.
            default: buffer.DisposeOld(Sys::FrameStamp() + Below(20), 10, pressure(), pressure());
        }
        // A move that answers false must have left the state alone. The cases that do not set
        // worked pass this trivially.
        EXPECT_TRUE(worked || buffer.BufferState() == before);
        // With true this only demands that there be no warning without a bad disk. It also clears
        // the messages, so that an old warning cannot excuse a later failure.
        ExpectWorkedOrWarned(true);
    }

    template <class Kind>
    void Write(typename Kind::Buffer& buffer, std::vector<typename Kind::Element>& model) {
        // The range always fits: with first = 20, count is 1 to 4, so it ends at 24 at the latest.
        const int first = Below(kCount);
        const int count = 1 + Below(kCount - first);
        const auto data = Ramp<typename Kind::Element>(count, Below(1000));
        const unsigned stamp = buffer.BufferUpdateTimeStamp();

        bool worked;
        if (Coin()) {
            worked = Kind::Update(buffer, first, count, data.data());
        } else {
            // A map may ask for a system copy that stays or for one that goes with the last unmap.
            // Both must commit the same data.
            const auto state = Coin() ? EBufferState::System : EBufferState::Transient;
            void* mapped = Kind::Map(buffer, Coin() ? EAccessFlags::Write : EAccessFlags::ReadWrite, first,
                                     count, state);
            if ((worked = mapped != nullptr)) {
                std::memcpy(mapped, data.data(), count * sizeof(data[0]));
            }
            // A second map during the write must be refused, and full pressure at age 0 must not
            // take the mapped copy away.
            const bool intruder = Below(4) == 0;
            if (intruder) {
                EXPECT_EQ(Kind::Map(buffer, EAccessFlags::Read, 0, 1, state), nullptr);
                buffer.DisposeOld(Sys::FrameStamp(), 0, 1, 1);
            }
            // A map that failed is unmapped too, because refused maps count. The intruder
            // therefore needs its own unmap, and only the last one commits.
            Kind::UnMap(buffer, first, count);
            if (intruder) {
                Kind::UnMap(buffer, 0, 1);
            }
        }
        // A map cannot reach data that are only on a device that does not let them be written.
        ExpectWorkedOrWarned(worked || (!GetParam().device.writable && !buffer.HasValidDiskBuffer()));
        // The stamp must rise exactly when data were written. A failed write that raised it would
        // pass old contents off as new.
        EXPECT_EQ(buffer.BufferUpdateTimeStamp() > stamp, worked);
        if (worked) {
            std::ranges::copy(data, model.begin() + first);
        }
    }

    /// Looks at each copy where it lies, since a map would see only one, and might move it.
    template <class Kind>
    void CheckCopies(typename Kind::Buffer& buffer, const std::vector<typename Kind::Element>& model) {
        const std::size_t bytes = model.size() * sizeof(model[0]);
        const void* system = Kind::SystemCopy(buffer);
        // The simulated device's object is the address of its bytes, so it can be compared like
        // ordinary memory.
        const void* device = buffer.DeviceObject();
        ASSERT_TRUE(system || device || buffer.HasValidDiskBuffer());
        ASSERT_TRUE(!system || std::memcmp(system, model.data(), bytes) == 0);
        ASSERT_TRUE(!device || std::memcmp(device, model.data(), bytes) == 0);

        const EBufferState state = buffer.BufferState();
        // The state flags, the copies that exist and the memory monitor must tell the same story.
        ASSERT_EQ(HasAny(state, EBufferState::Disk), buffer.HasValidDiskBuffer());
        ASSERT_EQ(HasAny(state, EBufferState::System | EBufferState::Transient), system != nullptr);
        ASSERT_EQ(HasAny(state, EBufferState::Device | EBufferState::Evicted), device != nullptr);
        ASSERT_EQ(SystemBytes(), system ? std::int64_t(bytes) : 0);
        // An evicted buffer still has a device object, so the device bytes go by IsHwBuffer() and
        // not by that pointer.
        ASSERT_EQ(DeviceBytes(), buffer.IsHwBuffer() ? std::int64_t(bytes) : 0);
    }

    // Takes the buffer by value and holds the only reference, so that replacing it by its clone
    // frees the original and the byte counts stay those of one buffer.
    template <class Kind>
    void Run(AutoPtr<typename Kind::Buffer> buffer) {
        auto model = Ramp<typename Kind::Element>(kCount);
        ExpectWorkedOrWarned(true);
        for (int step = 0; step < 150 && !HasFailure(); ++step) {
            SCOPED_TRACE(step);
            if (mDisk) {
                // With no capacity a write moves no bytes at all, which is the full disk. Reads of
                // pages already written still work.
                mDisk->capacity = Below(5) == 0 ? 0 : 1 << 30;
            }
            // Of twelve draws, six page, three write, two read and one clones.
            const int choice = Below(12);
            if (choice < 6) {
                Page(*buffer);
            } else if (choice < 9) {
                Write<Kind>(*buffer, model);
            } else if (choice < 11) {
                const auto read = Contents(buffer);
                ExpectWorkedOrWarned(!read.empty());
                EXPECT_TRUE(read.empty() || read == model);
            } else {
                const AutoPtr<typename Kind::Buffer> clone = buffer->Clone();
                ExpectWorkedOrWarned(clone != nullptr);
                // If no clone could be made, the run goes on with the source, which must be
                // unharmed.
                buffer = clone ? clone : buffer;
            }
            CheckCopies<Kind>(*buffer, model);
        }

        // The last read must succeed, so faults are off until Run() returns. The next run has them
        // again.
        const ScopedValue healed(mFaults, false);
        EXPECT_EQ(Contents(buffer), model);
        Diag(mDevice).TakeCalls();
    }

    // The seed is fixed, so a scenario repeats the same steps and a failure can be found again by
    // its round and step.
    std::mt19937 mRandom{20};
    FakeDisk* mDisk = nullptr;
    bool mFaults = true;
};

TEST_P(BufferModel, AgreesWithAVector) {
    for (int round = 0; round < 10 && !HasFailure(); ++round) {
        SCOPED_TRACE(round);
        // A write map that fails on the device goes through a copy that is read back.
        Diag(mDevice).FailCalls("Buffer.MapWrite", GetParam().device.readable && round % 3 == 2);
        Run<Indices>(MakeIndices(Ramp<std::uint32_t>(kCount), AnyCreationState()));
        Run<Vertices>(MakeVertices(Ramp<float>(kCount), AnyCreationState()));
    }
    // Run() has let go of its buffers by now, so a load other than 0 means that a page was not
    // given back.
    EXPECT_EQ(DiskManager::BinaryPager(true)->CurrentPageFileEntry()->PageManagerLoad(), 0);
}

// The names become part of the test names, so they must be unique and hold only letters and
// digits.
const Scenario kScenarios[] = {
    {"Plain", {}},
    {"Evicting", {.evictable = true}},
    {"WriteOnly", {.readable = false}},
    {"WriteOnlyEvicting", {.readable = false, .evictable = true}},
    {"ReadOnly", {.writable = false}},
    {"Unmappable", {.readable = false, .writable = false}},
    {"BadDisk", {}, true},
    {"BadDiskEvicting", {.evictable = true}, true},
    {"BadDiskWriteOnly", {.readable = false}, true},
    {"BadDiskUnmappable", {.readable = false, .writable = false}, true},
};

INSTANTIATE_TEST_SUITE_P(Devices, BufferModel, testing::ValuesIn(kScenarios),
                         [](const auto& info) { return info.param.name; });

} // namespace
} // namespace Vyr::Test
