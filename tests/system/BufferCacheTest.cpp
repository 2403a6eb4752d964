/*
 * Checks that the buffer cache makes the same buffers from words in memory as from pages, refuses
 * incomplete input as a whole, and lists what it makes. The fixture has a format of one stream and
 * one of two, with words for two vertices in each stream; the tests make buffers from these and
 * read them back through a mapping. Whether a cache may keep dual buffers is settled when its
 * device is made, so that test needs a second device.
 */
#include "support/SystemFixture.h"
#include "vyr/buffers/IndexBuffer.h"
#include "vyr/buffers/MappedBuffer.h"
#include "vyr/buffers/Pager.h"
#include "vyr/buffers/VertexBuffer.h"
#include "vyr/buffers/VertexFormat.h"
#include "vyr/system/Sys.h"
#include "vyr/system/caches/BufferCache.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/FormatCache.h"

#include <vector>

namespace Vyr::Test {
namespace {

using namespace Devices;

/// Vertex buffers of one stream or of several, from words or from pages.
class VertexBufferCache : public DeviceTest {
protected:
    BufferCache& Cache() { return *BufferCache::Of(mDevice); }

    /// The words of a stream, as many as its vertices hold.
    static std::vector<float> Words(AVertexBuffer* buffer, int stream, int vertices) {
        const MappedStream mapped(buffer, stream, EAccessFlags::Read);
        // The stride counts floats, not bytes: two positions of 3 floats give 6 words. A stream
        // that cannot be mapped gives none, so the comparison fails and no memory is read.
        const int count = mapped ? vertices * buffer->VertexFormat()->Stride(stream) : 0;
        // The words are copied into the vector before the mapping ends with the scope.
        return {mapped.Data(), mapped.Data() + count};
    }

    AutoPtr<PageHandle> Page(const std::vector<float>& words) {
        // The pager wants a length in bytes: six words make a page of 24.
        return DiskManager::BinaryPager(true)->CreatePageHandle(words.data(),
                                                                int(words.size() * sizeof(float)));
    }

    // The formats below are acquired from these two, so they have to be declared, and thereby
    // built, first.
    const VertexFormat mPositions{EVertexFormat::Position};
    const VertexFormat mTexCoords{EVertexFormat::TexCoord0};
    AVertexFormat* mOne = mDevice->Caches().VertexFormats().Acquire(&mPositions);
    // Two parts make a format of two streams, the positions in stream 0 and the texture
    // coordinates in stream 1.
    AVertexFormat* mTwo = [this] {
        const AVertexFormat* const parts[] = {&mPositions, &mTexCoords};
        return mDevice->Caches().VertexFormats().Acquire(parts, 2);
    }();
    // Two vertices each: three floats a vertex for the positions here, two for the texture
    // coordinates in `mSecond`.
    const std::vector<float> mFirst = {1, 2, 3, 4, 5, 6};
    const std::vector<float> mSecond = {7, 8, 9, 10};
};

TEST_F(VertexBufferCache, AStreamComesFromWordsOrFromAPage) {
    // The same words have to come back wherever the buffer is kept.
    for (const EBufferState state : {EBufferState::System, EBufferState::Device, EBufferState::Disk}) {
        const AutoPtr<AVertexBuffer> fromWords = Cache().Acquire(mOne, 2, 0, mFirst.data(), {}, {}, state);
        ASSERT_NE(fromWords, nullptr);
        EXPECT_EQ(Words(fromWords, 0, 2), mFirst);
        const AutoPtr<PageHandle> page = Page(mFirst);
        const AutoPtr<AVertexBuffer> fromPage = Cache().Acquire(mOne, 2, 0, *page, {}, {}, state);
        ASSERT_NE(fromPage, nullptr);
        EXPECT_EQ(Words(fromPage, 0, 2), mFirst);
    }
    const AutoPtr<PageHandle> page = Page(mFirst);
    // One pointer or one page fills one stream, but `mTwo` has two, so no buffer is made at all.
    EXPECT_EQ(Cache().Acquire(mTwo, 2, 0, mFirst.data(), {}, {}, EBufferState::System), nullptr);
    EXPECT_EQ(Cache().Acquire(mTwo, 2, 0, *page, {}, {}, EBufferState::System), nullptr);
    EXPECT_EQ(Cache().Acquire(nullptr, 2, 0, *page, {}, {}, EBufferState::System), nullptr) << "no format";
}

TEST_F(VertexBufferCache, SeveralStreamsComeWholeOrNotAtAll) {
    // One pointer for each stream, in the order of the streams.
    const float* const words[] = {mFirst.data(), mSecond.data()};
    const AutoPtr<AVertexBuffer> set = Cache().Acquire(mTwo, 2, {}, {}, EBufferState::System, words);
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->StreamCount(), 2);
    EXPECT_EQ(Words(set, 0, 2), mFirst);
    EXPECT_EQ(Words(set, 1, 2), mSecond);

    const AutoPtr<PageHandle> first = Page(mFirst), second = Page(mSecond);
    PageHandle* const pages[] = {first, second};
    const AutoPtr<AVertexBuffer> paged = Cache().Acquire(mTwo, 2, {}, {}, EBufferState::System, pages);
    ASSERT_NE(paged, nullptr);
    // The second stream shows that the pages were shared out and the first was not used twice.
    EXPECT_EQ(Words(paged, 1, 2), mSecond);

    // Existing buffers of one stream each, in the same place, join into a set; one alone too.
    const AutoPtr<AVertexBuffer> alone =
        Cache().Acquire(mOne, 2, 0, mFirst.data(), {}, {}, EBufferState::System);
    AVertexBuffer* const members[] = {alone};
    const AutoPtr<AVertexBuffer> ofOne = Cache().Acquire(members, 1);
    ASSERT_NE(ofOne, nullptr);
    EXPECT_EQ(Words(ofOne, 0, 2), mFirst);

    // The first stream could be filled, yet a null page for the second refuses the whole set.
    PageHandle* const oneShort[] = {first, nullptr};
    EXPECT_EQ(Cache().Acquire(mTwo, 2, {}, {}, EBufferState::System, oneShort), nullptr);
    EXPECT_EQ(Cache().Acquire(static_cast<AVertexFormat*>(nullptr), 2, {}, {}, EBufferState::System, words),
              nullptr);
}

// Index buffers from pages and the buffers that wrap a client's memory are entered in the cache too, and only
// a cache made while the host asked for dual buffers keeps a system copy beside the device's.
TEST_F(VertexBufferCache, IndexAndClientBuffersAreListedAndDualOnlyWhenTheHostAsked) {
    // Three zero floats have the same bits as three 32-bit indices of zero, so this page can serve
    // an index buffer.
    const std::vector<float> indices = {0, 0, 0};
    const AutoPtr<PageHandle> page = Page(indices);
    const AutoPtr<AIndexBuffer> paged =
        Cache().Acquire(3, EElementFormat::Index32, *page, {}, {}, EBufferState::System, true);
    const AutoPtr<AIndexBuffer> clientIndices = Cache().AcquireClientIndexBuffer();
    const AutoPtr<VertexBuffer> clientVertices = Cache().AcquireClientVertexBuffer();
    // The casts to one base type let a single list hold the index and the vertex buffers.
    for (const IBuffer* buffer :
         {static_cast<const IBuffer*>(paged.Get()), static_cast<const IBuffer*>(clientIndices.Get()),
          static_cast<const IBuffer*>(clientVertices.Get())}) {
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(buffer->VirtualDevice(), mDevice);
        EXPECT_TRUE(Cache().Contains(buffer));
    }
    EXPECT_EQ(paged->ElementCount(), 3);
    EXPECT_FALSE(HasAny(paged->BufferState(), EBufferState::DualBuffer)) << "dual buffers are off";
    EXPECT_TRUE(HasAll(clientIndices->BufferState(), EBufferState::Client));
    EXPECT_TRUE(HasAll(clientVertices->BufferState(), EBufferState::Client));
    // With no device to make them for, a cache gives null for either client buffer.
    const AutoPtr<BufferCache> withoutDevice = new BufferCache(nullptr);
    EXPECT_EQ(withoutDevice->AcquireClientIndexBuffer(), nullptr);
    EXPECT_EQ(withoutDevice->AcquireClientVertexBuffer(), nullptr);

    // The mode is on only while the second device is made. `mDevice` came before it and stays
    // without dual buffers, while `dual` keeps them after the mode is off again.
    Sys::EnableDualBufferMode(true);
    AVirtualDevice* dual = CreateDiagDevice();
    Sys::EnableDualBufferMode(false);
    // Each way of making a buffer keeps a system copy where it is asked to, and only on that device.
    const std::uint32_t words[3] = {};
    for (AVirtualDevice* device : {mDevice, dual}) {
        BufferCache& cache = *BufferCache::Of(device);
        for (const bool asked : {false, true}) {
            // The index in a failure message tells the way of making: 0 and 1 are vertex buffers
            // from words and from a page, 2 and 3 index buffers from words and from a page.
            const AutoPtr<IBuffer> buffers[] = {
                cache.Acquire(mOne, 2, 0, mFirst.data(), {}, {}, EBufferState::System, asked),
                cache.Acquire(mOne, 2, 0, *page, {}, {}, EBufferState::System, asked),
                cache.Acquire(3, EElementFormat::Index32, false, words, {}, {}, EBufferState::System, asked),
                cache.Acquire(3, EElementFormat::Index32, *page, {}, {}, EBufferState::System, asked)};
            for (const AutoPtr<IBuffer>& buffer : buffers) {
                ASSERT_NE(buffer, nullptr);
                // Of the four pairs of device and request only one may show the flag: the dual
                // device when asked.
                EXPECT_EQ(HasAny(buffer->BufferState(), EBufferState::DualBuffer), asked && device == dual)
                    << &buffer - buffers;
            }
        }
    }
}

// A named buffer is entered under its name and found by it; one that is entered already is refused, with a
// word rather than for its name.
TEST_F(VertexBufferCache, ANamedBufferIsFoundByItsName) {
    const AutoPtr<AVertexBuffer> own =
        Cache().Acquire(mOne, 2, 0, mFirst.data(), {}, {}, EBufferState::System);
    // `Acquire` has entered the buffer already, so it has to come out before it can be named and
    // added afresh.
    ASSERT_TRUE(Cache().Remove(own));
    own->Name(Intern(L"mine"));
    EXPECT_TRUE(Cache().Add(own));
    EXPECT_EQ(Cache().Acquire(Intern(L"mine")), own.Get());
    EXPECT_EQ(Cache().Acquire(Intern(L"theirs")), nullptr);
    EXPECT_FALSE(Cache().Add(own));
    // The exact list also proves that the removal, the first `Add` and the lookup of an unknown
    // name gave no message.
    EXPECT_THAT(Messages(), testing::ElementsAre("Attempting to add existing resource again to the cache."));
}

} // namespace
} // namespace Vyr::Test
