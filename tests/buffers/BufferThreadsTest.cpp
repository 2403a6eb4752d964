/*
 * Runs device buffers, instanced-buffer links and shared caches from several threads at once and
 * checks that no thread sees a half-made state. The first two tests follow one pattern: one thread
 * makes a fixed number of changes and then raises an atomic flag, while the others loop until they
 * see it. The last gives every thread the same work and compares the results afterwards.
 */
#include "buffers/BufferFixture.h"
#include "support/RunThreads.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/FormatCache.h"

#include <set>

namespace Vyr::Test {
namespace {

using namespace Devices;
using BufferThreads = BufferTest;

// Each write sets all words to one value, so a reader that sees two has overlapped it, and one that sees a
// value fall has read a stale copy.
TEST_F(BufferThreads, ReadersAWriterAndTheCrawlShareOneBuffer) {
    constexpr int kWords = 64;
    constexpr int kWrites = 60;
    constexpr int kReaders = 4;
    mDevice = CreateDevice(DeviceNames::Null());
    const auto buffer = MakeVertices(std::vector<float>(kWords), EBufferState::Device);
    std::atomic<bool> done = false;

    const auto write = [&] {
        // The value advances only when the mapping succeeds, so a refused attempt retries the same
        // number and all 60 writes happen before done is set.
        for (int value = 1; value <= kWrites; std::this_thread::yield()) {
            if (const MappedStream out(buffer, 0, EAccessFlags::Write); out) {
                std::fill_n(out.Data(), kWords, float(value++));
            }
        }
        done = true;
    };
    const auto crawl = [&] {
        // The third argument is 1 on every third round and 0 otherwise: rounds 0, 1, 2 pass 0, 0,
        // 1.
        for (int round = 0; !done; ++round, std::this_thread::yield()) {
            buffer->DisposeOld(0, 0, float(round % 3 == 2), 1);
        }
    };
    // Starting at 0 matches the zero-filled buffer, and equal values pass because a reader may map
    // several times between two writes.
    const auto read = [&] {
        // The gate favours nobody: without the pause, overlapping readers would keep the writer out.
        for (float last = 0; !done; std::this_thread::sleep_for(std::chrono::microseconds(200))) {
            if (const MappedStream in(buffer); in) {
                EXPECT_GE(in.Data()[0], last);
                last = in.Data()[0];
                EXPECT_EQ(std::count(in.Data(), in.Data() + kWords, last), kWords);
            }
        }
    };
    RunThreads(2 + kReaders, [&](int thread) { thread == 0 ? write() : thread == 1 ? crawl() : read(); });

    // Parentheses matter here: they give 64 copies of 60, the last value written, where braces
    // would give a two-element vector.
    EXPECT_EQ(Contents(buffer), std::vector<float>(kWords, kWrites));
    EXPECT_TRUE(buffer->TransferToHWMemory()) << "the gate must be idle again";
}

// A buffer whose instanced buffer changes hands answers the one before or the one after, never the moment
// between them.
TEST_F(BufferThreads, TheInstancedBufferChangesAtOnce) {
    constexpr int kChanges = 20000;
    const auto buffer = MakeIndices({0}, EBufferState::System);
    const AutoPtr<AIndexBuffer> others[] = {MakeIndices({1}, EBufferState::System),
                                            MakeIndices({2}, EBufferState::System)};
    buffer->InstancedBuffer(others[0]);
    std::atomic<bool> done = false;
    int gaps = 0;
    RunThreads(2, [&](int thread) {
        if (thread == 0) {
            for (int i = 1; i <= kChanges; ++i) {
                // Starts with others[1] because others[0] was set before the threads began, so
                // each call swaps the pointer and the reader never meets an unset one.
                buffer->InstancedBuffer(others[i % 2]);
            }
            done = true;
            return;
        }
        while (!done) {
            const IBuffer* const found = buffer->InstancedBuffer();
            gaps += found != others[0] && found != others[1];
        }
    });
    EXPECT_EQ(gaps, 0);
    buffer->InstancedBuffer(nullptr);
}

TEST_F(BufferThreads, ShareOnePagerAndOneFormat) {
    constexpr int kThreads = 8;
    std::array<const void*, kThreads> pagers, formats;
    // Each thread writes only its own array slot, so the results need no lock.
    RunThreads(kThreads, [&](int thread) {
        pagers[thread] = DiskManager::BinaryPager(true);
        VertexFormat format;
        format.AddField({VYR_NAME(L"weight"), EVertexFieldType::Float1});
        // Every thread passes its own local format, so equal pointers show that the match is by
        // content, not by address.
        formats[thread] = mDevice->Caches().VertexFormats().Acquire(&format);
        for (int size = 1; size < 40; ++size) {
            // The thread-dependent second argument makes the contents differ between threads, so
            // data mixed up between them would fail the comparison.
            const auto indices = Ramp<std::uint32_t>(size, thread * 100);
            EXPECT_EQ(Contents(MakeIndices(indices, EBufferState::Disk)), indices);
        }
    });
    EXPECT_EQ(std::set(pagers.begin(), pagers.end()).size(), 1u);
    EXPECT_EQ(std::set(formats.begin(), formats.end()).size(), 1u);
}

} // namespace
} // namespace Vyr::Test
