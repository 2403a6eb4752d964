/*
 * Checks the rules of index and vertex buffers one by one: where their data lie after creation,
 * paging, mapping, updates, device loss and cloning, and which warnings come with it. Buffers
 * usually come from the cache of mDevice through MakeIndices(), MakeVertices() or Acquire(), are
 * moved or mapped, and are then judged by state flags, contents, device calls and messages.
 * Messages() and TakeCalls() empty what they return, so set-up calls must be cleared before the
 * step under test. Memory limits, thresholds and the minimum size are shared by all buffers, so a
 * test that changes one puts it back. Small device buffers defined between the tests stand in for
 * back-ends with unusual behaviour.
 */
#include "buffers/BufferFixture.h"
#include "support/TestAllocator.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/objects/math/Box.h"
#include "vyr/textures/Raster.h"

namespace Vyr::Test {
namespace {

using namespace Devices;
using testing::ElementsAre;
using testing::IsEmpty;
using enum EBufferState;

// Each value equals its position, so a wrong offset shows at once. All fit into 16 bits, so the
// same data serve both index formats; as 32-bit indices they take 32 bytes.
const std::vector<std::uint32_t> kIndices = Ramp<std::uint32_t>(8);

// Creation places the data in one spot only. A state that names two places starts in the slower or
// simpler one, and the device copy follows when it is asked for.
TEST_F(BufferTest, IsCreatedWhereItIsAskedToBeAndConvertsItsIndices) {
    const std::pair<EBufferState, EBufferState> cases[] = {
        {Disk, Disk}, {System, System}, {Device, Device}, {DeviceFromDisk, Disk}, {DeviceAndSystem, System}};
    for (const auto& [asked, placed] : cases) {
        // 70000 does not fit into 16 bits and is cut to 70000 - 65536 = 4464, which the contents
        // below show.
        const auto narrow = MakeIndices({1, 70000, 3}, asked, EElementFormat::Index16);
        EXPECT_EQ(narrow->BufferState(), placed);
        EXPECT_TRUE(HasAny(narrow->State(), EResourceState::Valid));
        EXPECT_EQ(narrow->SizeInMemory(EMemoryScope::Device) == 0, placed != Device);
        // Three indices of two bytes. The buffers of the turn before are gone by now, so the count
        // is exactly that of this one.
        EXPECT_EQ(SystemBytes(), placed == System ? 6 : 0);
        EXPECT_THAT(Contents(narrow), ElementsAre(1, 4464, 3));

        // The data end before the capacity does.
        const auto padded = MakeVertices({1, 2}, asked, nullptr, 4);
        // Two words were given for a capacity of four. The rest must read as zeros and not as
        // whatever lay beyond the source.
        EXPECT_EQ(padded->BufferState(), placed);
        EXPECT_TRUE(HasAny(padded->State(), EResourceState::Valid));
        EXPECT_THAT(Contents(padded), ElementsAre(1, 2, 0, 0));

        // Without data they hold zeros.
        const AutoPtr<AIndexBuffer> zeros =
            Cache().Acquire(3, EElementFormat::Index32, false, nullptr, {}, {}, asked);
        EXPECT_THAT(Contents(zeros), ElementsAre(0, 0, 0));
    }

    // The true passed below says that the source is 16-bit. 65535 must stay 65535 when widened,
    // which a signed conversion would turn into -1.
    const std::uint16_t shorts[] = {65535, 2};
    const AutoPtr<AIndexBuffer> wide =
        Cache().Acquire(2, EElementFormat::Index32, true, shorts, {}, {}, Device);
    EXPECT_THAT(Contents(wide), ElementsAre(65535, 2));

    // Disk and System together are no state to create in. A buffer still comes back, but it holds
    // nothing that could be mapped.
    EXPECT_THAT(Contents(MakeIndices(kIndices, Disk | System)), IsEmpty());
    EXPECT_THAT(Messages(), ElementsAre("Invalid buffer state!"));

    // When the device refuses the object, the data stay in system memory and remain readable, and
    // a later move to the same device answers null.
    Diag(mDevice).FailCalls("CreateIndexBufferObject");
    const auto refused = MakeIndices(kIndices, Device);
    EXPECT_EQ(refused->BufferState(), System);
    EXPECT_EQ(Contents(refused), kIndices);
    EXPECT_EQ(refused->ToDeviceBuffer(mDevice), nullptr);
}

// The page holds 8 bytes, which is two indices, while the buffers in the loop ask for three. The
// third must then be zero.
TEST_F(BufferTest, TakesItsDataFromAPageThatMayBeShort) {
    const std::uint32_t stored[] = {7, 8};
    const AutoPtr<PageHandle> page = DiskManager::BinaryPager(true)->CreatePageHandle(stored, sizeof stored);
    // Stamps of different buffers are compared here, so each new buffer must get a higher one than
    // those made before it.
    unsigned stamp = MakeIndices(kIndices, System)->BufferUpdateTimeStamp();
    for (const EBufferState state : {Disk, System, Device}) {
        const AutoPtr<AIndexBuffer> buffer =
            Cache().Acquire(3, EElementFormat::Index32, *page, {}, {}, state);
        EXPECT_EQ(buffer->BufferState(), state);
        EXPECT_THAT(Contents(buffer), ElementsAre(7, 8, 0));
        EXPECT_GT(buffer->BufferUpdateTimeStamp(), stamp) << "it counts as new data";
        stamp = buffer->BufferUpdateTimeStamp();
    }

    // A page that holds the data exactly is the page that the buffer keeps current.
    const AutoPtr<AIndexBuffer> exact = Cache().Acquire(2, EElementFormat::Index32, *page, {}, {}, Disk);
    const std::uint32_t nine = 9;
    // The buffer lives on the page it was given, so the update must land in that very page.
    // Loading the page directly from the pager proves it.
    EXPECT_TRUE(exact->Update(0, 1, &nine));
    std::uint32_t paged[2] = {};
    void* data = paged;
    // LoadPage() takes the address of a pointer. As the pointer is already set, the bytes arrive
    // in the local array.
    EXPECT_TRUE(DiskManager::BinaryPager(true)->LoadPage(page, &data));
    EXPECT_THAT(paged, ElementsAre(9, 8));

    // A page of a single byte is as short as a page can be.
    const std::uint8_t seven = 7;
    // One byte for a two-byte index: the byte becomes the low half and the missing high half is
    // zero, which gives 7.
    const AutoPtr<PageHandle> byte = DiskManager::BinaryPager(true)->CreatePageHandle(&seven, 1);
    EXPECT_THAT(
        Contents(AutoPtr<AIndexBuffer>(Cache().Acquire(1, EElementFormat::Index16, *byte, {}, {}, Disk))),
        ElementsAre(7));

    // A page cannot fill a device and a system copy at once. This message ends in a full stop,
    // whereas the one for data from memory ends in an exclamation mark.
    const AutoPtr<AIndexBuffer> bad =
        Cache().Acquire(2, EElementFormat::Index32, *page, {}, {}, DeviceAndSystem);
    EXPECT_THAT(Messages(), ElementsAre("Invalid buffer state."));
}

// Vertices are taken from a page only with a format of one stream and room for them; else nothing is held.
TEST_F(BufferTest, VerticesComeFromAPageOnlyWithAFormatAndRoom) {
    // Six floats are two positions of three floats each.
    const float stored[] = {1, 2, 3, 4, 5, 6};
    const AutoPtr<PageHandle> page = DiskManager::BinaryPager(true)->CreatePageHandle(stored, sizeof stored);
    const AutoPtr<PageHandle> empty = new PageHandle;
    const AutoPtr<AVertexFormat> position = new VertexFormat(EVertexFormat::Position);
    const AutoPtr<AVertexFormat> split = position->Clone();
    split->AddField({EVertexFieldUsage::Normal, EVertexFieldType::Float3});
    split->ToMultiStream();
    // The second row gives no vertex count but room for nine floats, so six come from the page and
    // three are zero. The last four rows lack in turn a format, any room, any data in the page,
    // and a single stream.
    const struct {
        AVertexFormat* format;
        int vertices, capacity;
        const PageHandle* page;
        std::vector<float> contents;
    } cases[] = {{position, 2, 0, page, {1, 2, 3, 4, 5, 6}},
                 {position, 0, 9, page, {1, 2, 3, 4, 5, 6, 0, 0, 0}},
                 {nullptr, 2, 0, page, {}},
                 {position, 0, 0, page, {}},
                 {position, 2, 0, empty, {}},
                 {split, 2, 0, page, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        const AutoPtr<AVertexBuffer> buffer =
            Cache().Acquire(c.format, c.vertices, c.capacity, *c.page, {}, {}, System);
        // Null is as good as an empty buffer, but only in the rows that expect no contents.
        if (!buffer) {
            EXPECT_TRUE(c.contents.empty()) << "the cache may refuse what holds nothing";
            continue;
        }
        EXPECT_EQ(Contents(buffer), c.contents);
        // A buffer that took nothing has no state and keeps the stamp 0, so it cannot be mistaken
        // for one with new data.
        EXPECT_EQ(buffer->BufferState(), c.contents.empty() ? EBufferState::None : System);
        EXPECT_EQ(buffer->BufferUpdateTimeStamp() > 0, !c.contents.empty());
    }
}

// A buffer whose device copy cannot be read comes into memory from its page, and only if the page can be
// read.
TEST_F(BufferTest, AnUnreadableBufferComesIntoMemoryOnlyFromAPageThatCanBeRead) {
    // The disk must be in place before the buffer is made, since a device copy that cannot be read
    // back gets its page at creation.
    UseDevice({.readable = false});
    FakeDisk& disk = FakeDisk::Install(*DiskManager::BinaryPager(true));
    const auto buffer = MakeIndices(kIndices, Device);
    ASSERT_TRUE(buffer->IsHwBuffer() && buffer->PageFileHandle());
    // From here on each read returns half of the bytes. A half-filled system copy must not be
    // kept, so SysBuffer() stays null.
    disk.fails = [] { return true; };
    EXPECT_FALSE(buffer->RealizeToSysMemory(false));
    EXPECT_THAT(Messages(), ElementsAre("Cannot read a buffer from its page file."));
    EXPECT_EQ(buffer->SysBuffer(), nullptr);
    // The failed attempt must not have spoilt the page or the device copy, so the same call now
    // works.
    disk.fails = [] { return false; };
    EXPECT_TRUE(buffer->RealizeToSysMemory(false));
    EXPECT_EQ(Contents(buffer), kIndices);
}

// A buffer of no bytes can have no page, so one asked for on disk is kept in memory instead.
TEST_F(BufferTest, ABufferOfNoBytesIsKeptInMemoryForWantOfAPage) {
    // No words give no vertices, since 0 / 3 is 0.
    const auto buffer = MakeVertices({}, Disk, new VertexFormat(EVertexFormat::Position));
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer->BufferState(), System);
    // Answers false because nothing moved, and the buffer must not lose its place in memory over
    // the attempt.
    EXPECT_FALSE(buffer->PageToDisk());
    EXPECT_EQ(buffer->BufferState(), System);
}

// A buffer without a device buffer whose capacity is not above the minimum is too small for one of its own.
TEST_F(BufferTest, ABufferNoLargerThanTheMinimumIsTooSmallForTheDevice) {
    // The minimum is shared by all vertex buffers, so it is saved here and restored at the end.
    // The checks between are EXPECT and not ASSERT, which would return before the restore.
    const int minimum = AVertexBuffer::MinimumHardwareFloats();
    AVertexBuffer::MinimumHardwareFloats(6);
    // With this format a vertex is one float, so the number of words is also the number of
    // vertices.
    const float stored[] = {1, 2, 3, 4, 5, 6, 7};
    const AutoPtr<PageHandle> page = DiskManager::BinaryPager(true)->CreatePageHandle(stored, sizeof stored);
    const AutoPtr<AVertexFormat> format = new VertexFormat(EVertexFormat::ObjectID);
    // With a minimum of 6, six words are too small and seven are not. The last row has six as
    // well, but already owns a device buffer and so is not marked.
    const struct {
        EBufferState state;
        int words;
        bool small;
    } cases[] = {
        {System, 6, true}, {System, 7, false}, {Disk, 6, true}, {Disk, 7, false}, {Device, 6, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        const auto fromData = MakeVertices(std::vector<float>(stored, stored + c.words), c.state, format);
        // The page holds seven floats, so for six words it is longer than what the buffer takes
        // from it.
        const AutoPtr<AVertexBuffer> fromPage = Cache().Acquire(format, c.words, 0, *page, {}, {}, c.state);
        for (AVertexBuffer* buffer : {fromData.Get(), fromPage.Get()}) {
            EXPECT_EQ(HasAny(buffer->State(), EResourceState::TooSmallForDevice), c.small);
        }
    }
    AVertexBuffer::MinimumHardwareFloats(minimum);
}

// Failed allocations must give null and a message, not a buffer without data.
TEST_F(BufferTest, IsNotHandedOutWhenItsDataFindNoRoom) {
    constexpr int kCount = 1 << 14;
    const auto indices = Ramp<std::uint32_t>(kCount);
    const auto words = Ramp<float>(kCount);
    // The sources of the clones and the data themselves are made while memory can still be had.
    const auto someIndices = MakeIndices(indices, System);
    const auto someVertices = MakeVertices(words, System);

    TestAllocator allocator;
    allocator.FailFrom(kCount);
    EXPECT_EQ(MakeIndices(indices, System), nullptr);
    EXPECT_EQ(MakeIndices(indices, Device, EElementFormat::Index16), nullptr);
    EXPECT_EQ(MakeVertices(words, DeviceAndSystem), nullptr);
    EXPECT_EQ(someIndices->Clone(), nullptr);
    EXPECT_EQ(someVertices->Clone(), nullptr);
    // Only the two buffers made before the failure are listed, so a failed one leaves no entry in
    // the cache.
    EXPECT_EQ(Cache().Count(), 2);
    // One message for each of the five attempts: three creations and two clones.
    EXPECT_EQ(Messages(), std::vector<std::string>(5, "Out of memory."));
}

// The host hands the buffer the device's own address, so a write goes there without passing
// through a system copy. The page must still be marked as out of date, or the next move to disk
// would keep the old values.
TEST_F(BufferTest, AWriteThroughAGivenMappingMakesThePageStale) {
    const auto buffer = MakeIndices({1, 2, 3}, Disk);
    // Unlike a move, this leaves the page valid, so the buffer now has a device copy and a page
    // that agree.
    ASSERT_TRUE(buffer->PageToHWMemory());
    buffer->MappedBuffer(buffer->DeviceObject());
    // The guard is a temporary, so the write is committed at the end of this statement.
    MappedIndices(buffer, EAccessFlags::Write).Set(1, 5);
    buffer->MappedBuffer(buffer->DeviceObject()); // A mapping serves one write.
    // Set() counts from the start of the mapped range: 0 in a range that starts at 2 is index 2.
    MappedIndices(buffer, EAccessFlags::Write, 2, 1).Set(0, 6);
    ASSERT_TRUE(buffer->PageToDisk());
    EXPECT_THAT(Contents(buffer), ElementsAre(1, 5, 6));
}

// Any number of readers may hold a buffer, or one writer alone. Maps are counted, refused ones
// included, and the last unmap ends the session.
TEST_F(BufferTest, AdmitsReadersOrOneWriter) {
    const auto buffer = MakeIndices(kIndices, Disk);
    {
        const MappedIndices first(buffer), second(buffer, EAccessFlags::Read, 6, 2);
        EXPECT_EQ(second[0], 6u);
        // While readers hold the buffer, a writer, an update and a move to the device must all be
        // refused, since each would change or move what the readers see.
        EXPECT_FALSE(MappedIndices(buffer, EAccessFlags::Write));
        EXPECT_FALSE(buffer->Update(0, 1, kIndices.data()));
        EXPECT_FALSE(buffer->PageToHWMemory());
        // Reading from disk needs a copy in memory. It is marked Transient and goes with the last
        // reader, as the next check shows.
        EXPECT_EQ(buffer->BufferState(), Disk | Transient);
    }
    EXPECT_EQ(buffer->BufferState(), Disk);
    {
        const MappedIndices held(buffer);
        {
            // If the guard unmapped again in its destructor, it would use up the count of the
            // other reader, and the write below would be let in.
            MappedIndices early(buffer);
            early.UnMap();
        }
        EXPECT_FALSE(MappedIndices(buffer, EAccessFlags::Write)) << "an early unmap is the guard's only one";
    }

    const unsigned stamp = buffer->BufferUpdateTimeStamp();
    MappedIndices writer(buffer, EAccessFlags::Write);
    // The map is refused but counted. So writer.UnMap() is not the last unmap, and the stamp rises
    // only when this guard lets go as well.
    MappedIndices refused(buffer);
    ASSERT_TRUE(writer && !refused);
    writer.Set(0, 99);
    writer.UnMap();
    EXPECT_EQ(buffer->BufferUpdateTimeStamp(), stamp) << "the last unmap commits";
    refused.UnMap();
    EXPECT_GT(buffer->BufferUpdateTimeStamp(), stamp);

    // The extra unmap must neither drive the count below zero nor undo the write.
    buffer->UnMap(); // One too many.
    EXPECT_EQ(Contents(buffer)[0], 99u);
}

TEST_F(BufferTest, RefusesBadRangesWithoutCommittingThem) {
    const auto buffer = MakeIndices(kIndices, System);
    // With a system copy and a device copy, each committed write appears as a Buffer.Update() call
    // with its range. That makes visible what was committed.
    buffer->RealizeToHWMemory(false);
    TakeCalls(mDevice);
    for (const EAccessFlags access : {EAccessFlags::Read, EAccessFlags::Write}) {
        // Four ways to be wrong. An empty range; 5 + 4 = 9, past the eight indices; 0xFFFFFFFF +
        // 2, which wraps to 1 in 32 bits and would pass a check of the sum alone; and Device,
        // which is no state to map into.
        EXPECT_FALSE(MappedIndices(buffer, access, 5, 0));
        EXPECT_FALSE(MappedIndices(buffer, access, 5, 4));
        EXPECT_FALSE(MappedIndices(buffer, access, 0xFFFFFFFF, 2));
        EXPECT_FALSE(MappedIndices(buffer, access, 0, 0, Device));
    }
    // Updates obey the same limits: 7 + 2 = 9 is too far, and a negative count is refused rather
    // than turned into a huge unsigned one.
    EXPECT_FALSE(buffer->Update(7, 2, kIndices.data()));
    EXPECT_FALSE(buffer->Update(2, -1, kIndices.data()));
    // None of the refused maps above may have widened the range, so exactly these two ranges reach
    // the device.
    EXPECT_TRUE(MappedIndices(buffer, EAccessFlags::Write, 5, 3));
    EXPECT_TRUE(MappedIndices(buffer, EAccessFlags::Write, 0, 2));
    EXPECT_THAT(TakeCalls(mDevice), ElementsAre("Buffer.Update(5, 3, 0)", "Buffer.Update(0, 2, 0)"));
    EXPECT_TRUE(MappedIndices(buffer, EAccessFlags::Write));
    EXPECT_THAT(TakeCalls(mDevice), ElementsAre("Buffer.Update(0, 8, 0)"))
        << "a mapping of it all commits it all";

    // A count or a start beyond what the buffer holds is ignored.
    const auto counted = MakeIndices(kIndices, System, EElementFormat::Index16);
    // The pairs run in order on the same buffer, so a refused value must leave the one before it:
    // 9 and -1 both leave 5.
    const std::pair<int, int> counts[] = {{5, 5}, {9, 5}, {-1, 5}, {8, 8}, {0, 0}};
    for (const auto& [asked, kept] : counts) {
        counted->ElementCount(asked);
        EXPECT_EQ(counted->ElementCount(), kept) << asked;
    }
    counted->ElementCount(8);
    // A start may equal the count, which is the end of the data, but not pass it.
    const std::pair<int, int> starts[] = {{8, 8}, {9, 8}, {-1, 8}, {3, 3}, {0, 0}};
    for (const auto& [asked, kept] : starts) {
        counted->StartOffset(asked);
        EXPECT_EQ(counted->StartOffset(), kept) << asked;
    }

    // Eight 16-bit indices are 16 bytes, which hold only four 32-bit ones. The count stays at 8,
    // so access has to be limited by the bytes and not by the count.
    const auto widened = MakeIndices(kIndices, System, EElementFormat::Index16);
    widened->ElementFormat(EElementFormat::Index32);
    EXPECT_EQ(widened->ElementCount(), 8);
    EXPECT_EQ(Contents(widened).size(), 4u);
    // Only the indices that its bytes hold can be written or mapped.
    const std::uint32_t nine = 9;
    // Index 4 would start at byte 16, just past the end. Index 3 takes the bytes 12 to 15 and is
    // the last that fits.
    EXPECT_FALSE(widened->Update(4, 1, &nine));
    EXPECT_EQ(MappedIndices(widened, EAccessFlags::Read, 4, 1).Data(), nullptr);
    EXPECT_TRUE(widened->Update(3, 1, &nine));
}

// An address that the host gives serves the maps until the last of them ends.
TEST_F(BufferTest, AnAddressFromTheHostServesMapsUntilTheLastEnds) {
    const auto buffer = MakeIndices(kIndices, Device);
    // Values from 100 on differ from the buffer's own, so it shows which memory a read came from.
    std::vector<std::uint32_t> given = Ramp<std::uint32_t>(8, 100);
    buffer->MappedBuffer(given.data());
    MappedIndices first(buffer, EAccessFlags::Read, 2, 1);
    MappedIndices second(buffer, EAccessFlags::Read, 3, 1);
    // The given address stands for index 0, so a map of a range adds its start to it.
    EXPECT_EQ(first.Data(), &given[2]);
    EXPECT_EQ(second.Data(), &given[3]);
    first.UnMap();
    // The first unmap must leave the address in place, because the second reader still uses it.
    EXPECT_EQ(buffer->MappedBuffer(), given.data());
    second.UnMap();
    EXPECT_EQ(buffer->MappedBuffer(), nullptr);
    // With the address gone, reads come from the device again. Its data were not touched by the
    // maps of the host's memory.
    EXPECT_EQ(Contents(buffer), kIndices);
}

// Hosts may still call these methods. They must leave a warning and make no device buffer.
TEST_F(BufferTest, TheObsoleteDeviceSetUpOnlyWarns) {
    const auto indices = MakeIndices(kIndices, System);
    indices->InitializeDeviceBufferImp(mDevice, 8, EElementFormat::Index32, false, kIndices.data(), {}, {});
    const auto vertices = MakeVertices(Ramp<float>(6), System);
    static_cast<VertexBuffer&>(*vertices).InitializeDeviceBufferImp(mDevice, nullptr, 2, nullptr, {}, {});
    EXPECT_THAT(Messages(), ElementsAre("Not used anymore.", "Not used anymore."));
    EXPECT_FALSE(indices->IsHwBuffer() || vertices->IsHwBuffer());
}

// An update of a buffer that lives on disk goes into its page, and leaves no copy in memory.
TEST_F(BufferTest, AnUpdateOnDiskLeavesNoCopyInMemory) {
    const auto buffer = MakeIndices(kIndices, Disk);
    // Only the two indices from 1 on change, so the rest of the page has to survive the update.
    const std::uint32_t nines[] = {9, 9};
    EXPECT_TRUE(buffer->Update(1, 2, nines));
    EXPECT_EQ(buffer->BufferState(), Disk);
    EXPECT_EQ(buffer->SysBuffer(), nullptr);
    EXPECT_EQ(SystemBytes(), 0);
    auto expected = kIndices;
    expected[1] = expected[2] = 9;
    EXPECT_EQ(Contents(buffer), expected);
}

// A guard moved or assigned takes the whole mapping along, and the one that it came from holds nothing.
TEST_F(BufferTest, AMappingGuardMovesWithAllItHolds) {
    const auto indices = MakeIndices(kIndices, System, EElementFormat::Index16);
    const AutoPtr<AVertexFormat> format = new VertexFormat(EVertexFormat::Position);
    const auto vertices = MakeVertices(Ramp<float>(12), System, format);
    // Both buffers get a device copy beside the system copy, so that each commit is recorded as a
    // device call.
    indices->RealizeToHWMemory(false);
    vertices->RealizeToHWMemory(false);
    TakeCalls(mDevice);
    {
        // The mapping passes from first to moved to assigned. If a guard left behind still
        // unmapped in its destructor, the range would be committed too early or twice.
        MappedIndices first(indices, EAccessFlags::Write, 2, 3);
        MappedIndices moved(std::move(first));
        MappedIndices assigned;
        assigned = std::move(moved);
        EXPECT_FALSE(first || moved);
        EXPECT_EQ(moved.Count(), 0);
        ASSERT_TRUE(assigned);
        EXPECT_EQ(assigned.Count(), 3);
        EXPECT_TRUE(assigned.IsShort());
        EXPECT_EQ(assigned[0], 2u);
        // Position 2 of a range that starts at 2 is index 4, where the 40 is found below.
        assigned.Set(2, 40);

        // The range counts floats: 3 to 8 are the second and third vertex. This guard is declared
        // after the one for the indices and so is destroyed first, which is why its update heads
        // the list of calls.
        MappedStream stream(vertices, 0, EAccessFlags::Write, 3, 6);
        MappedStream movedStream(std::move(stream));
        MappedStream assignedStream;
        assignedStream = std::move(movedStream);
        EXPECT_FALSE(stream || movedStream);
        EXPECT_EQ(movedStream.VertexCount(), 0);
        ASSERT_TRUE(assignedStream);
        EXPECT_EQ(assignedStream.Stride(), 3);
        EXPECT_EQ(assignedStream.VertexCount(), 2);
        EXPECT_EQ(assignedStream.Vertex(1)[0], 6);
        // Vertex 1 of the range starts at float 3 + 3 = 6, and its z is float 8.
        assignedStream.Field<vec3<float>>(EVertexFieldUsage::Position)[1].z = -1;
    }
    // Each range is committed once, by the guard that holds it last, as it goes out of scope.
    EXPECT_THAT(TakeCalls(mDevice), ElementsAre("Buffer.Update(3, 6, 0)", "Buffer.Update(2, 3, 0)"));
    EXPECT_THAT(Contents(indices), ElementsAre(0, 1, 2, 3, 40, 5, 6, 7));
    EXPECT_EQ(Contents(vertices)[8], -1);
    // Write maps are granted only if no count is left over from the guards that were moved from.
    EXPECT_TRUE(MappedIndices(indices, EAccessFlags::Write) &&
                MappedStream(vertices, 0, EAccessFlags::Write));

    // Unmapped early, a guard holds nothing either.
    MappedIndices endedIndices(indices);
    MappedStream endedStream(vertices);
    // The first guard spans all eight indices, the second all four vertices of three floats.
    ASSERT_TRUE(endedIndices.Count() == 8 && endedStream.VertexCount() == 4);
    endedIndices.UnMap();
    endedStream.UnMap();
    EXPECT_FALSE(endedIndices || endedStream);
    EXPECT_EQ(endedIndices.Count(), 0);
    EXPECT_EQ(endedStream.VertexCount(), 0);
}

// A reader's pointer must stay valid when its buffer goes to the device, so the copy in memory
// cannot be freed at that moment.
TEST_F(BufferTest, ReadersKeepTheirDataWhileTheBufferGoesToTheDevice) {
    const auto buffer = MakeIndices(kIndices, System);
    const MappedIndices reader(buffer);
    EXPECT_TRUE(buffer->TransferToHWMemory());
    EXPECT_EQ(reader[7], 7u);

    // A reader of a buffer on the device alone maps it there, until the reader goes.
    const auto onDevice = MakeIndices(kIndices, Device);
    {
        // No system copy is made for this: the device memory itself is mapped, and the state says
        // so for as long as the guard lives.
        const MappedIndices direct(onDevice);
        EXPECT_EQ(direct[7], 7u);
        EXPECT_EQ(onDevice->BufferState(), Device | DeviceMapped);
    }
    EXPECT_EQ(onDevice->BufferState(), Device);
    {
        // The same holds for a writer. Set(0) in a range from 2 changes index 2, and the change
        // must be on the device when the guard goes.
        MappedIndices writer(onDevice, EAccessFlags::Write, 2, 3);
        EXPECT_EQ(onDevice->BufferState(), Device | DeviceMapped);
        writer.Set(0, 40);
    }
    EXPECT_EQ(onDevice->BufferState(), Device);
    EXPECT_EQ(Contents(onDevice)[2], 40u);
}

TEST_F(BufferTest, GoesToDiskFromWhereverItIs) {
    // The flag is the expected answer of PageToDisk(): true when something was moved, false for a
    // buffer that is on disk already. All three end on disk.
    const std::pair<EBufferState, bool> cases[] = {{System, true}, {Device, true}, {Disk, false}};
    for (const auto& [from, moved] : cases) {
        const auto buffer = MakeIndices(kIndices, from);
        EXPECT_EQ(buffer->PageToDisk(), moved) << int(from);
        EXPECT_EQ(buffer->BufferState(), Disk);
        EXPECT_EQ(buffer->SysBuffer(), nullptr);
        EXPECT_EQ(Contents(buffer), kIndices);
    }
    EXPECT_EQ(SystemBytes(), 0);
}

// High pressure pages out any buffer that may move, lower pressure only an old one. System and
// device memory are judged apart, each by its own threshold.
TEST_F(BufferTest, PagesOutAsFarAsThePressuresAsk) {
    // The two high thresholds apart, and pressures exactly at them, so that neither stands in for the other.
    constexpr float kLow = 0, kPaging = 0.8f, kSystemHigh = 0.9f, kDeviceHigh = 0.85f;
    // The thresholds are shared by all buffers. ScopedValue restores them at the end, however the
    // test ends.
    const ScopedValue systemHigh(ObjModel::mThresholdForHighCPUMemoryPressure, kSystemHigh);
    const ScopedValue deviceHigh(ObjModel::mThresholdForHighGPUMemoryPressure, kDeviceHigh);
    // System pressure of 0.85 leaves a young buffer alone, since only the device threshold is that
    // low. A buffer that leaves the device goes to memory, or straight to disk if memory is high
    // too. With both copies, pressure on memory alone removes just the system copy and leaves
    // device and page.
    const struct {
        EBufferState from;
        bool old;
        float system, device;
        EBufferState to;
    } cases[] = {
        {System, true, kLow, kDeviceHigh, System},
        {System, false, kPaging, kLow, System},
        {System, false, kDeviceHigh, kLow, System},
        {System, true, kPaging, kLow, Disk},
        {System, false, kSystemHigh, kLow, Disk},
        {Device, false, kSystemHigh, kPaging, Device},
        {Device, true, kLow, kPaging, System},
        {Device, false, kPaging, kDeviceHigh, System},
        {Device, false, kSystemHigh, kDeviceHigh, Disk},
        {DeviceAndSystem, true, kPaging, kLow, Device | Disk},
        {DeviceAndSystem, true, kPaging, kPaging, Disk},
    };
    for (const auto& c : cases) {
        const auto buffer = MakeIndices(kIndices, c.from);
        // Such a buffer starts with its system copy only, so the device copy has to be made before
        // both can be tested.
        if (c.from == DeviceAndSystem) {
            buffer->RealizeToHWMemory(false);
        }
        // Old means more than 10 frames: 11 is, 10 is not. The answer is false although the buffer
        // may have moved.
        EXPECT_FALSE(buffer->DisposeOld(Sys::FrameStamp() + (c.old ? 11 : 10), 10, c.system, c.device));
        EXPECT_EQ(buffer->BufferState(), c.to) << "case " << &c - cases;
    }

    // Three buffers that must stay on the device even at its high threshold: one rewritten by its
    // user, one marked as in use and one that a reader holds.
    const auto dynamic = MakeIndices(kIndices, Device, EElementFormat::Index32, EResourceUsage::Dynamic);
    const auto inUse = MakeIndices(kIndices, Device);
    inUse->State(inUse->State() | EResourceState::InUse);
    const auto mapped = MakeIndices(kIndices, Device);
    // The guard has to live until after the loop, or the buffer would no longer be mapped when the
    // pressure comes.
    const MappedIndices reader(mapped);
    for (AIndexBuffer* buffer : {dynamic.Get(), inUse.Get(), mapped.Get()}) {
        buffer->DisposeOld(Sys::FrameStamp(), 10, kLow, kDeviceHigh);
        EXPECT_TRUE(buffer->IsHwBuffer());
    }
}

// A mapping counts as a use: a buffer read lately is not old.
TEST_F(BufferTest, AMappedBufferIsNotOld) {
    const auto buffer = MakeIndices(kIndices, System);
    // The read below happens 50 frames after creation, and the pressure comes 5 frames after the
    // read. Counted from creation the age would be 55 and the buffer would go to disk; counted
    // from the read it is 5.
    Sys::FrameStamp(Sys::FrameStamp() + 50);
    EXPECT_EQ(Contents(buffer), kIndices);
    EXPECT_FALSE(buffer->DisposeOld(Sys::FrameStamp() + 5, 10, 0.8f, 0));
    EXPECT_EQ(buffer->BufferState(), System);
}

TEST_F(BufferTest, LeavesTheDeviceUnderPressureAtTheEndOfAFrame) {
    // 1000 floats are 4000 bytes, four times the limit set below, so the pressure is far above any
    // threshold.
    const auto buffer = MakeVertices(Ramp<float>(1000), Device);
    const std::uint64_t limit = ObjModel::mMemoryMonitor->DeviceMemoryLimit();
    ObjModel::mMemoryMonitor->DeviceMemoryLimit(1000);
    mDevice->BeginFrame();
    // No call to the buffer itself is made here. Ending the frame is what has the pressure looked
    // at and the buffer moved.
    mDevice->EndFrame();
    ObjModel::mMemoryMonitor->DeviceMemoryLimit(limit);
    EXPECT_EQ(buffer->BufferState(), System);
    EXPECT_EQ(Contents(buffer), Ramp<float>(1000));
}

// On a device that can evict, PageToDisk() sets the device copy aside instead of writing a page.
// It answers true, as the device memory is freed either way.
TEST_F(BufferTest, PrefersEvictionToAPage) {
    UseDevice({.evictable = true});
    const auto buffer = MakeIndices(kIndices, Device);
    TakeCalls(mDevice);
    EXPECT_TRUE(buffer->PageToDisk());
    EXPECT_EQ(buffer->BufferState(), Evicted);
    // While the buffer cannot be brought back, both moves must fail and leave it evicted, with no
    // system copy made from unread data.
    Diag(mDevice).FailCalls("Buffer.MakeResident");
    EXPECT_FALSE(buffer->RealizeToHWMemory(true)) << "the device could not bring it back";
    EXPECT_FALSE(buffer->RealizeToSysMemory(false)) << "nor read it";
    EXPECT_EQ(buffer->BufferState(), Evicted);
    EXPECT_EQ(buffer->SysBuffer(), nullptr);
    // The failure is switched off again, and the evicted copy must still be there to come back.
    Diag(mDevice).FailCalls("Buffer.MakeResident", false);
    EXPECT_TRUE(buffer->RealizeToHWMemory(true));
    EXPECT_EQ(buffer->BufferState(), Device);
    // The three attempts are the failed move to the device, the failed read into memory and the
    // one that worked.
    EXPECT_THAT(TakeCalls(mDevice), ElementsAre("Buffer.Evict()", "Buffer.MakeResident()",
                                                "Buffer.MakeResident()", "Buffer.MakeResident()"));
    // Asked with false, the pager is not created on demand. Null therefore proves that nothing
    // wanted a page.
    EXPECT_EQ(DiskManager::BinaryPager(false), nullptr);
}

// A page that cannot be written leaves every copy where it was, and the move answers false.
TEST_F(BufferTest, KeepsEveryCopyWhenThePageCannotBeWritten) {
    FakeDisk& disk = FakeDisk::Install(*DiskManager::BinaryPager(true));
    // Every transfer now stops halfway, so no page can be completed.
    disk.fails = [] { return true; };
    const auto both = MakeIndices(kIndices, DeviceAndSystem);
    ASSERT_TRUE(both->RealizeToHWMemory(false));
    const auto device = MakeIndices(kIndices, Device);
    const auto system = MakeIndices(kIndices, System);
    // The states differ in what could be lost: two copies, the device copy alone and the system
    // copy alone.
    const std::pair<AIndexBuffer*, EBufferState> cases[] = {
        {both, Device | System}, {device, Device}, {system, System}};
    for (const auto& [buffer, state] : cases) {
        SCOPED_TRACE(int(state));
        EXPECT_FALSE(buffer->PageToDisk());
        // The message is taken in each turn, so each buffer must have warned once by itself.
        EXPECT_THAT(Messages(), ElementsAre("Cannot write a buffer to its page file."));
        EXPECT_EQ(buffer->BufferState(), state);
        EXPECT_EQ(Contents(buffer), kIndices);
    }
}

// The device refuses twice, first the map and then the update that would bring the changed copy
// over. The device copy would then be out of date, so the buffer must end in memory alone, with
// the write.
TEST_F(BufferTest, KeepsAWriteThatTheDeviceRefuses) {
    const auto buffer = MakeIndices(kIndices, Device);
    Diag(mDevice).FailCalls("Buffer.MapWrite");
    Diag(mDevice).FailCalls("Buffer.Update");
    MappedIndices(buffer, EAccessFlags::Write).Set(1, 50);
    EXPECT_EQ(buffer->BufferState(), System);
    EXPECT_THAT(Contents(buffer), ElementsAre(0, 50, 2, 3, 4, 5, 6, 7));
}

TEST_F(BufferTest, ReadsBackItsOwnSizeAndDropsAllCopiesWhenTheBackEndAsks) {
    // Swaps the device buffer for one that claims 4096 bytes. The old one is deleted first, since
    // the setter is then free to take the new one.
    const auto makePadded = [&] {
        const auto buffer = MakeIndices(kIndices, Device);
        buffer->DeviceBuffer()->Delete();
        buffer->DeviceBuffer(new PaddedDeviceBuffer);
        return buffer;
    };
    const auto paged = makePadded();
    EXPECT_TRUE(paged->PageHWToDisk());
    // Eight indices of four bytes. Copying the claimed 4096 bytes would read far past the end of
    // the indices.
    EXPECT_EQ(paged->SizeInMemory(EMemoryScope::PageFile), 32u);

    const auto realized = makePadded();
    EXPECT_TRUE(realized->RealizeToSysMemory(false));
    EXPECT_EQ(SystemBytes(), 32);

    // PaddedDeviceBuffer answers true when the device is lost, which makes the buffer drop its
    // system copy as well. The buffer with a page has its data elsewhere and can still be read.
    Cache().NotifyDeviceLost();
    EXPECT_TRUE(realized->OnDeviceLost() && paged->OnDeviceLost()) << "losing the device is no failure";
    EXPECT_THAT(Contents(realized), IsEmpty());
    EXPECT_EQ(Contents(paged), kIndices);
}

/// Has no object on the device until it is given its data, as a back-end that makes its objects late.
struct LateDeviceBuffer : PaddedDeviceBuffer {
    // Null until Fill() has run, so a caller has to ask again after Initialize().
    void* DeviceObject() override { return filled ? this : nullptr; }
    // Called for vertices, the overload below for indices. Only the latter says whether the source
    // is 16-bit, and those flags are kept for the test.
    void Initialize(const void* data) override { Fill(data); }
    void Initialize(bool dataIsShort, const void* data) override {
        shortFlags.push_back(dataIsShort);
        Fill(data);
    }
    // Copies the full 32 bytes whatever the buffer's size, so it may only serve buffers of eight
    // four-byte elements.
    void Fill(const void* data) {
        std::memcpy(indices.data(), data, indices.size() * sizeof(std::uint32_t));
        filled = true;
    }

    bool filled = false;
    std::vector<bool> shortFlags;
};

// A device buffer that is there but not yet on the device takes the data of the copy that is left, and the
// buffer is then on the device, whichever way it was brought there.
TEST_F(BufferTest, ADeviceBufferMadeLateTakesTheDataOfTheCopyLeft) {
    // The values 10 to 17 differ from the indices, so the two kinds cannot be confused.
    const std::vector<float> words = Ramp<float>(8, 10);
    for (const EBufferState from : {System, Disk}) {
        SCOPED_TRACE(int(from));
        const auto indices = MakeIndices(kIndices, from);
        const auto vertices = MakeVertices(words, from);
        for (IBuffer* buffer :
             {static_cast<IBuffer*>(indices.Get()), static_cast<IBuffer*>(vertices.Get())}) {
            auto* const late = new LateDeviceBuffer;
            // The base class starts with 0 to 7, the same as the expected indices. Without this
            // reset a missing Initialize() would go unnoticed.
            late->indices.assign(8, 0);
            if (buffer == indices.Get()) {
                indices->DeviceBuffer(late);
            } else {
                static_cast<VertexBuffer*>(vertices.Get())->DeviceBuffer(late);
            }
            // RealizeToHWMemory(false) uploads the system copy and PageToHWMemory() the page.
            // Either way the source must stay, as the next check shows.
            EXPECT_TRUE(from == System ? buffer->RealizeToHWMemory(false) : buffer->PageToHWMemory());
            EXPECT_EQ(buffer->BufferState(), from | Device);
            EXPECT_TRUE(HasAny(buffer->State(), EResourceState::OnDevice));
            // The device size is the one that the device buffer claims, while the system size is
            // the true eight times four bytes.
            EXPECT_EQ(buffer->SizeInMemory(EMemoryScope::Device), 4096u);
            EXPECT_EQ(buffer->SizeInMemory(EMemoryScope::System), from == System ? 32u : 0u);
            // The bool serves as the length: one false for indices, which were filled once from
            // 32-bit data, and an empty list for vertices, which use the other overload.
            EXPECT_EQ(late->shortFlags, std::vector<bool>(buffer == indices.Get(), false));
            if (buffer == indices.Get()) {
                EXPECT_EQ(late->indices, kIndices);
            } else {
                // The floats lie as raw bits in a vector of integers. The last word is 10 + 7 =
                // 17.
                EXPECT_EQ(std::bit_cast<float>(late->indices[7]), 17);
            }
        }

        // One that has no object even with its data leaves the buffer where it was.
        struct NeverMade : LateDeviceBuffer {
            // Takes its data like its base but never shows an object, so the move must be given
            // up.
            void* DeviceObject() override { return nullptr; }
        };
        const auto stays = MakeIndices(kIndices, from);
        stays->DeviceBuffer(new NeverMade);
        EXPECT_FALSE(from == System ? stays->RealizeToHWMemory(false) : stays->PageToHWMemory());
        EXPECT_EQ(stays->BufferState(), from);
        EXPECT_EQ(Contents(stays), kIndices);
    }
}

/// Answers a view of its own for each question.
struct ViewedDeviceBuffer : PaddedDeviceBuffer {
    // Makes distinct addresses out of plain numbers. They are only compared and never read
    // through.
    void* View(int which) { return reinterpret_cast<std::byte*>(this) + which; }
    // Each kind of view has its own base number, so a call passed on to the wrong method or with
    // the wrong argument gives another address. View 2 of this kind is 3, of the next kind 12.
    void* AsShaderResourceView(int view) override { return View(1 + view); }
    void* AsUnorderedAccessView(int view) override { return View(10 + view); }
    void* AsDeviceTexture() override { return View(20); }
    void* AsDeviceTarget() override { return View(21); }
    void* AsDeviceTexture(int stream) override { return View(30 + stream); }
    void* AsDeviceTarget(int stream) override { return View(40 + stream); }
};

// The device buffer's views of a buffer are its own, and asking for one counts as a use.
TEST_F(BufferTest, ViewsAreThoseOfTheDeviceBufferAndCountAsAUse) {
    const auto indices = MakeIndices(kIndices, Device);
    const auto vertices = MakeVertices(Ramp<float>(8), Device);
    // The pointers are kept so that the expected addresses can be worked out. The buffers own
    // nothing else on the device once their first device buffers are deleted.
    auto* const indexViews = new ViewedDeviceBuffer;
    auto* const vertexViews = new ViewedDeviceBuffer;
    indices->DeviceBuffer()->Delete();
    indices->DeviceBuffer(indexViews);
    vertices->DeviceBuffer()->Delete();
    static_cast<VertexBuffer*>(vertices.Get())->DeviceBuffer(vertexViews);
    IBuffer* const index = indices;
    IBuffer* const vertex = vertices;
    // The last two rows ask for stream 1 of a buffer with a single stream. They get null, and no
    // use is expected of them.
    const struct {
        IBuffer* asked;
        std::function<void*()> view;
        void* expected;
    } cases[] = {{index, [&] { return indices->AsShaderResourceView(2); }, indexViews->View(3)},
                 {index, [&] { return indices->AsUnorderedAccessView(2); }, indexViews->View(12)},
                 {index, [&] { return indices->AsDeviceTexture(); }, indexViews->View(20)},
                 {index, [&] { return indices->AsDeviceTarget(); }, indexViews->View(21)},
                 {vertex, [&] { return vertices->AsShaderResourceView(1); }, vertexViews->View(2)},
                 {vertex, [&] { return vertices->AsUnorderedAccessView(1); }, vertexViews->View(11)},
                 {vertex, [&] { return vertices->AsDeviceTexture(0); }, vertexViews->View(30)},
                 {vertex, [&] { return vertices->AsDeviceTarget(0); }, vertexViews->View(40)},
                 {nullptr, [&] { return vertices->AsDeviceTexture(1); }, nullptr},
                 {nullptr, [&] { return vertices->AsDeviceTarget(1); }, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        // The clock moves before each question, so a matching stamp can only come from this call
        // and not from creation or an earlier row.
        Sys::FrameStamp(Sys::FrameStamp() + 3);
        EXPECT_EQ(c.view(), c.expected);
        if (c.asked) {
            EXPECT_EQ(c.asked->FrameStamp(), Sys::FrameStamp());
        }
    }

    // Without a device buffer there is no one to ask, and all four answers are null.
    const auto inMemory = MakeIndices(kIndices, System);
    EXPECT_EQ(inMemory->AsShaderResourceView(0), nullptr);
    EXPECT_EQ(inMemory->AsUnorderedAccessView(0), nullptr);
    EXPECT_EQ(inMemory->AsDeviceTexture(), nullptr);
    EXPECT_EQ(inMemory->AsDeviceTarget(), nullptr);
}

/// A host's own kind of vertex buffer, which may let go of what the device holds for it.
struct HostVertexBuffer : VertexBuffer {
    // Four vertices of one float, as there is no format. It is built directly for the device,
    // without going through a cache.
    HostVertexBuffer(AVirtualDevice* device, const float* words)
        : VertexBuffer(nullptr, 4, 0, words, {}, {}, EBufferState::Device, device, false) {}
    using VertexBuffer::ReleaseGPUResource;
};

TEST_F(BufferTest, AHostsBufferLetsGoOfWhatTheDeviceHoldsForIt) {
    const float words[] = {1, 2, 3, 4};
    const AutoPtr<HostVertexBuffer> buffer = new HostVertexBuffer(mDevice, words);
    ASSERT_NE(buffer->DeviceObject(), nullptr);
    // This frees the device's object but not the device buffer that owned it, so the two have to
    // be checked apart.
    buffer->ReleaseGPUResource();
    EXPECT_EQ(buffer->DeviceObject(), nullptr);
    EXPECT_NE(buffer->DeviceBuffer(), nullptr) << "the device buffer itself stays";
}

// A dynamic buffer is rewritten whole before each use, so nothing of it is worth reading back; an empty or a
// lost one has nothing to give.
TEST_F(BufferTest, OnlyABufferWithDataToKeepIsBroughtIntoMemory) {
    const auto dynamic = MakeIndices(kIndices, Device, EElementFormat::Index32, EResourceUsage::Dynamic);
    // 2^30 indices of four bytes are 2^32 bytes, a size that becomes 0 in 32 bits. The cache may
    // refuse or give an invalid buffer, but must not pass off a tiny one as valid.
    const AutoPtr<AIndexBuffer> huge =
        Cache().Acquire(1 << 30, EElementFormat::Index32, false, nullptr, {}, {}, System);
    EXPECT_TRUE(!huge || !HasAny(huge->State(), EResourceState::Valid)) << "more than 2 GiB of indices";
    TakeCalls(mDevice);
    const auto empty = MakeIndices({}, Device);
    EXPECT_EQ(empty->BufferState(), EBufferState::None) << "nothing is made for no indices";
    EXPECT_THAT(TakeCalls(mDevice), IsEmpty());
    const auto lost = MakeIndices(kIndices, Device);
    lost->DisposeResource();
    for (AIndexBuffer* buffer : {dynamic.Get(), empty.Get(), lost.Get()}) {
        const EBufferState before = buffer->BufferState();
        // The order of the checks matters: a refusal must also leave the state as it was, so the
        // dynamic buffer is still on the device afterwards.
        EXPECT_FALSE(buffer->RealizeToSysMemory(true)) << buffer->ElementCount();
        EXPECT_EQ(buffer->BufferState(), before);
    }
    EXPECT_TRUE(dynamic->IsHwBuffer());
    EXPECT_EQ(SystemBytes(), 0);
}

// Also on a back-end that draws client buffers from the client's memory: this is no client buffer.
TEST_F(BufferTest, OnlyADynamicBufferComesBackWithTheDevice) {
    for (AVirtualDevice* device : {mDevice, CreateDiagDevice({.className = DeviceNames::Dx11()})}) {
        // MakeIndices() uses the cache of mDevice, so the member has to be changed for the new
        // device to be tested.
        mDevice = device;
        for (const EResourceUsage usage : {EResourceUsage::Default, EResourceUsage::Dynamic}) {
            const auto buffer = MakeIndices(kIndices, Device, EElementFormat::Index32, usage);
            buffer->DisposeResource();
            buffer->OnDeviceRestored();
            // Only the dynamic buffer gets its device object again, since its user will fill it
            // anyway. The other has lost its data and would come back with nothing to show.
            EXPECT_EQ(buffer->IsHwBuffer(), usage == EResourceUsage::Dynamic);
        }
    }
}

TEST_F(BufferTest, MovesToAnotherDeviceAndItsCache) {
    AVirtualDevice* other = CreateDiagDevice();
    const auto resident = MakeIndices(kIndices, Device);
    // A buffer may belong to no device. It then lives in the cache kept for a null device.
    const AutoPtr<AIndexBuffer> homeless =
        BufferCache::Of(nullptr)->Acquire(8, EElementFormat::Index32, false, kIndices.data(), {}, {}, System);
    EXPECT_EQ(homeless->ToDeviceBuffer(nullptr), nullptr);
    for (AIndexBuffer* buffer : {resident.Get(), homeless.Get()}) {
        // The same object comes back, not a copy, so pointers held elsewhere stay good.
        EXPECT_EQ(buffer->ToDeviceBuffer(other), buffer);
        EXPECT_EQ(buffer->BufferState(), Device);
        EXPECT_EQ(buffer->DeviceBuffer()->VirtualDevice(), other);
        EXPECT_EQ(buffer->Owner(), BufferCache::Of(other));
        EXPECT_EQ(Contents(buffer), kIndices);
    }
    // The move has to take the buffer out of its old cache as well as into the new one; an entry
    // in both would be found by two owners.
    EXPECT_EQ(Cache().Count() + BufferCache::Of(nullptr)->Count(), 0);
    EXPECT_EQ(BufferCache::Of(other)->Count(), 2);
}

TEST_F(BufferTest, ADualBufferKeepsItsSystemCopy) {
    for (const bool mode : {true, false}) {
        // The mode is set before the device and the buffer are made. The loop ends with false,
        // which leaves the mode off.
        Sys::EnableDualBufferMode(mode);
        UseDevice({});
        // The last argument asks for a dual buffer. It has an effect only while the mode is on;
        // otherwise the move to the device gives up the system copy as usual.
        const AutoPtr<AIndexBuffer> buffer =
            Cache().Acquire(8, EElementFormat::Index32, false, kIndices.data(), {}, {}, System, true);
        buffer->ToDeviceBuffer(mDevice);
        EXPECT_EQ(buffer->SysBuffer() != nullptr, mode);
    }
}

TEST_F(BufferTest, ActivationBringsBuffersBackAndBindsThem) {
    const AutoPtr<AVertexFormat> format = new VertexFormat(EVertexFormat::Position);
    const auto vertices = MakeVertices(Ramp<float>(9), Disk, format);
    const auto indices = MakeIndices(kIndices, Disk);
    ADrawContext context(mDevice);
    // Both start on disk, so Activate() has to bring them to the device before it can bind them.
    EXPECT_TRUE(vertices->Activate(context) && indices->Activate(context));
    EXPECT_TRUE(vertices->IsHwBuffer() && indices->IsHwBuffer());
    EXPECT_EQ(mDevice->BoundVertexFormat(), format);
    EXPECT_EQ(mDevice->BoundVertexBuffer(0), vertices);
    EXPECT_EQ(mDevice->BoundIndexBuffer(), indices);

    vertices->StartOffset(0, 3);
    // A new start offset makes the present binding out of date, so the device buffer must ask to
    // be bound again.
    EXPECT_TRUE(vertices->DeviceBuffer()->NeedBinding());
    vertices->DisposeResource();
    indices->DisposeResource();
    // After disposal no copy is left from which to fill a device buffer, so both fail. As the
    // first is false, the second is evaluated too.
    EXPECT_FALSE(vertices->Activate(context) || indices->Activate(context));
}

TEST_F(BufferTest, ClientBuffersWrapTheClientsMemory) {
    const AutoPtr<AIndexBuffer> indices = Cache().AcquireClientIndexBuffer();
    const unsigned made = indices->BufferUpdateTimeStamp();
    // The buffer takes the address and not a copy, as the check of Data() shows. The client's
    // memory must therefore outlive its use by the buffer.
    indices->SetClientData(EElementFormat::Index32, 8, kIndices.data());
    EXPECT_GT(indices->BufferUpdateTimeStamp(), made);
    // Even at full pressure and age 0 the buffer must keep to the client's memory.
    indices->DisposeOld(Sys::FrameStamp(), 0, 1, 1);
    EXPECT_EQ(MappedIndices(indices).Data(), kIndices.data());

    const float position[] = {1, 2, 3};
    const AutoPtr<VertexBuffer> vertices = Cache().AcquireClientVertexBuffer();
    const unsigned fresh = vertices->BufferUpdateTimeStamp();
    const AutoPtr<AVertexFormat> format = new VertexFormat(EVertexFormat::Position);
    vertices->SetClientData(format, 1, position);
    EXPECT_EQ(vertices->BufferState(), Client);
    EXPECT_THAT(Contents(vertices), ElementsAre(1, 2, 3));

    // New client data count as new; data without a vertex or without a format are refused, and so are more
    // words than a buffer can count.
    const unsigned stamp = vertices->BufferUpdateTimeStamp();
    EXPECT_GT(stamp, fresh);
    const float other[] = {4, 5, 6};
    vertices->SetClientData(format, 0, other);
    vertices->SetClientData(nullptr, 1, other);
    // 2^30 vertices of three floats are 3221225472 words, above 2147483647, the largest int. Taken
    // unchecked, the count would overflow.
    vertices->SetClientData(format, 1 << 30, other);
    // No indices are offered at an address other than the present one, so a change would show in
    // the check of Data() below.
    indices->SetClientData(EElementFormat::Index32, 0, position);
    EXPECT_THAT(Contents(vertices), ElementsAre(1, 2, 3));
    EXPECT_EQ(vertices->BufferUpdateTimeStamp(), stamp);
    EXPECT_EQ(MappedIndices(indices).Data(), kIndices.data());

    // A clone is a client buffer as well, still waiting for data of its own.
    const AutoPtr<AVertexBuffer> vertexClone = vertices->Clone();
    const AutoPtr<AIndexBuffer> indexClone = indices->Clone();
    EXPECT_EQ(vertexClone->BufferState(), Client);
    EXPECT_EQ(indexClone->BufferState(), Client);
    EXPECT_NE(vertexClone->DeviceBuffer(), nullptr);

    // An ordinary buffer owns its device object, so an attempt to replace it by client memory only
    // leaves a message.
    MakeIndices(kIndices, Device)->DeviceBuffer()->SetClientObject(position);
    EXPECT_THAT(Messages(), ElementsAre("SetClientObject() can only be called on client buffers."));
}

TEST_F(BufferTest, ANewFormatReinterpretsTheVertices) {
    using enum EVertexFormat;
    // Two vertices of six floats: positions (1, 5, -2) and (4, 0, -7), each followed by a normal
    // of nines. A nine in the box would mean that a normal was read as a position.
    const auto buffer =
        MakeVertices({1, 5, -2, 9, 9, 9, 4, 0, -7, 9, 9, 9}, Device, new VertexFormat(Position | Normal));
    Box3 box;
    buffer->ComputeBoundingBox(box);
    EXPECT_EQ(box, Box3({1, 0, -7}, {4, 5, -2}));
    // A count above the capacity or below 0 is ignored and leaves the former one, whereas 0 is a
    // valid count.
    buffer->VertexCount(100);
    EXPECT_EQ(buffer->VertexCount(), 2);
    buffer->VertexCount(-1);
    EXPECT_EQ(buffer->VertexCount(), 2);
    buffer->VertexCount(0);
    EXPECT_EQ(buffer->VertexCount(), 0);
    buffer->VertexCount(1);
    EXPECT_EQ(buffer->VertexCount(), 1);
    buffer->VertexCount(2);
    buffer->StartOffset(0, 2);
    buffer->StartOffset(0, -1);
    buffer->StartOffset(1, 4);
    EXPECT_EQ(buffer->StartOffset(0), 2) << "only a start of stream 0, not below 0, is taken";
    // Later steps read the whole buffer again, so the start goes back to 0.
    buffer->StartOffset(0, 0);

    // Positions of two coordinates lie in the plane z = 0.
    const AutoPtr<AVertexFormat> flat = new VertexFormat;
    // The six words are now three vertices: (1, 5), (-2, 9) and (4, 0). The box still holds the
    // former result, so it must be replaced and not widened, or z would reach down to -7.
    flat->AddField({EVertexFieldUsage::Position, EVertexFieldType::Float2, 0});
    MakeVertices({1, 5, -2, 9, 4, 0}, Device, flat)->ComputeBoundingBox(box);
    EXPECT_EQ(box, Box3({-2, 0, 0}, {4, 9, 0}));

    // Six floats to a vertex fit no texel format. The view exists all the same and is made once,
    // so asking twice gives one message.
    const IBaseRaster* view = buffer->AsTexture(0);
    EXPECT_EQ(buffer->AsTexture(0), view);
    EXPECT_THAT(Messages(), ElementsAre("can't activate format as texture"));

    EXPECT_EQ(view->Format(), EFORMAT_UNKNOWN);

    // Read as a raster, each vertex is a texel of as many floats as the vertex has.
    const std::pair<EVertexFormat, EFormat> views[] = {{ObjectID, EFORMAT_R32_FLOAT},
                                                       {TexCoord0, EFORMAT_R32G32_FLOAT},
                                                       {Position, EFORMAT_R32G32B32_FLOAT},
                                                       {FloatColor, EFORMAT_R32G32B32A32_FLOAT}};
    for (const auto& [bits, texels] : views) {
        // Cloned afresh for each format, since a view made for one format must not serve the next.
        const AutoPtr<AVertexBuffer> clone = buffer->Clone();
        ASSERT_NE(clone->DeviceBuffer(), nullptr);
        // The flag is cleared so that only the change of format can have set it again.
        clone->DeviceBuffer()->NeedBinding(false);
        clone->VertexFormat(new VertexFormat(bits));
        EXPECT_TRUE(clone->DeviceBuffer()->NeedBinding()) << "the device binds it anew";
        const IBaseRaster* raster = clone->AsTexture(0);
        EXPECT_EQ(raster->Format(), texels);
        // The twelve floats make 12, 6, 4 or 3 texels for strides of 1, 2, 3 and 4.
        EXPECT_EQ(raster->Width(), 12 / clone->VertexFormat()->Stride());
        EXPECT_EQ(raster->Height(), 1);
        EXPECT_FALSE(raster->IsFree()) << "the buffer holds it";
        EXPECT_EQ(clone->AsTexture(1), nullptr);
        // The view counts its references on the buffer, and its device object is the buffer's.
        IBaseRaster* const view = clone->AsTexture(0);
        // A reference to the view keeps the whole buffer alive, as the view cannot outlive the
        // memory that it shows. It has to be released here, or the clone would never be freed.
        view->AddRef();
        EXPECT_EQ(clone->RefCount(), 2);
        EXPECT_EQ(view->RefCount(), 2);
        view->ReleaseRef();
        EXPECT_EQ(view->DeviceObject(false, false, false), clone->AsDeviceTexture(0));
        EXPECT_NE(view->DeviceObject(false, false, false), nullptr);
        // This format has no position, so the box comes out empty even though it held a result
        // before the call.
        if (bits == FloatColor) {
            clone->ComputeBoundingBox(box);
            EXPECT_TRUE(box.IsEmpty());
        }
    }
}

TEST_F(BufferTest, AnInstancedBufferIsHeldUnlessItIsTheBufferItself) {
    const auto buffer = MakeIndices(kIndices, System);
    // The new buffer has no other holder once this statement ends, so the next line proves that it
    // is kept alive.
    buffer->InstancedBuffer(MakeIndices({1}, System));
    EXPECT_EQ(buffer->InstancedBuffer()->ElementCount(), 1);
    // Pointing the buffer at itself lets go of the other one, which then leaves the cache. Its own
    // reference is not counted: a count of 2 would keep it alive for ever.
    buffer->InstancedBuffer(buffer);
    EXPECT_EQ(Cache().Count(), 1);
    EXPECT_EQ(buffer->RefCount(), 1);
    // A buffer that is its own instanced buffer gives a clone that refers to itself and not to the
    // source.
    const AutoPtr<AIndexBuffer> clone = buffer->Clone();
    EXPECT_EQ(clone->InstancedBuffer(), clone);
}

// A clone carries what was attached to its source, of either kind of buffer, and its data count as new.
TEST_F(BufferTest, AClonesAttachmentsAreItsSources) {
    UString* const name = VYR_NAME(L"note");
    // Only the address of this is attached and compared, so its value does not matter.
    int note = 0;
    const auto indices = MakeIndices(kIndices, System);
    const auto vertices = MakeVertices(Ramp<float>(3), System);
    for (IBuffer* buffer : {static_cast<IBuffer*>(indices.Get()), static_cast<IBuffer*>(vertices.Get())}) {
        buffer->AddAttachment(name, &note);
        buffer->InstancedBuffer(buffer);
    }
    // The later of the two stamps, so that each clone has to be newer than both sources.
    const unsigned stamp = std::max(indices->BufferUpdateTimeStamp(), vertices->BufferUpdateTimeStamp());
    const AutoPtr<AIndexBuffer> indexClone = indices->Clone();
    const AutoPtr<AVertexBuffer> vertexClone = vertices->Clone();
    for (IBuffer* clone :
         {static_cast<IBuffer*>(indexClone.Get()), static_cast<IBuffer*>(vertexClone.Get())}) {
        EXPECT_EQ(clone->GetAttachmentData(name), &note);
        // The link to itself must follow the clone, for indices and vertices alike.
        EXPECT_EQ(clone->InstancedBuffer(), clone);
        EXPECT_GT(clone->BufferUpdateTimeStamp(), stamp);
    }
}

TEST_F(BufferTest, TheCacheFindsBuffersByNameAndRefusesStrangers) {
    // Acquiring has already put the buffer into the cache, so adding it again is refused, and
    // another device's cache refuses it for its owner.
    const auto buffer = MakeIndices(kIndices, System);
    EXPECT_FALSE(Cache().Add(buffer));
    EXPECT_FALSE(BufferCache::Of(nullptr)->Add(buffer));
    EXPECT_THAT(Messages(),
                ElementsAre("Attempting to add existing resource again to the cache.", "Bad owner."));

    // Taken out before it is named and added again after, so that the cache lists it under its
    // name. The AutoPtr keeps it alive in between.
    Cache().Remove(buffer);
    buffer->Name(VYR_NAME(L"Quad"));
    EXPECT_TRUE(Cache().Add(buffer));
    EXPECT_FALSE(Cache().Add(buffer));
    EXPECT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Cache().Acquire(VYR_NAME(L"Quad")), buffer);
    // An unknown name gives null and does not make a buffer.
    EXPECT_EQ(Cache().Acquire(VYR_NAME(L"Other")), nullptr);
}

} // namespace
} // namespace Vyr::Test
