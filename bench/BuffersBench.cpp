/*
 * Measures paging of fixed-size blocks against plain file reads and writes, and transforming a
 * vertex stream against copying it. PageBlocks holds the paging workload and takes the store, load
 * and free steps as callables, so both sides run the same rounds in the same order. The transform
 * runs twice, as it is and through OnOneCore, against the same memcpy.
 */
#include "OneCore.h"
#include "Row.h"
#include "RunningSystem.h"
#include "vyr/buffers/Pager.h"
#include "vyr/buffers/VertexFormat.h"
#include "vyr/foundation/TransformHelper.h"
#include "vyr/objects/math/DevMatrix.h"
#include "vyr/system/FileHandler.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>
#include <vector>

namespace Vyr::Bench {
namespace {

using namespace Devices;

// Blocks of 4,096 bytes make about 410 MB per round.
constexpr int kBlockCount = 100'000;
constexpr int kBlockSize = 4096;

// A fixed seed gives the same permutation on each call, so both sides visit the blocks in the same
// order.
std::vector<int> ShuffledBlocks(unsigned seed) {
    std::vector<int> order(kBlockCount);
    std::iota(order.begin(), order.end(), 0);
    std::ranges::shuffle(order, std::mt19937(seed));
    return order;
}

/// Stores every block, and then loads and frees them in random orders. The first round, which grows the file,
/// is not timed.
template <class Store, class Load, class Free>
void PageBlocks(benchmark::State& state, Store store, Load load, Free free) {
    const std::vector<int> loadOrder = ShuffledBlocks(1);
    const std::vector<int> freeOrder = ShuffledBlocks(2);
    std::vector<std::byte> block(kBlockSize, std::byte{1});
    const auto round = [&] {
        bool worked = true;
        for (int i = 0; i < kBlockCount; ++i) {
            // The compound form does not short-circuit: after a failure the remaining blocks are
            // still stored and loaded, and the failure is reported once per round.
            worked &= store(i, block.data());
        }
        for (int i : loadOrder) {
            worked &= load(i, block.data());
        }
        std::ranges::for_each(freeOrder, free);
        if (!worked) {
            state.SkipWithError("the disk failed");
        }
    };
    round();
    for (auto _ : state) {
        round();
    }
}

void OurPager(benchmark::State& state) {
    const RunningSystem system;
    BinaryPager pager;
    // Declared after the pager, so handles that are left over go before it does.
    std::vector<AutoPtr<PageHandle>> pages(kBlockCount);
    PageBlocks(
        state,
        [&](int i, void* data) { return (pages[i] = pager.CreatePageHandle(data, kBlockSize)) != nullptr; },
        [&](int i, void* data) { return pager.LoadPage(pages[i], &data); }, [&](int i) { pages[i].Reset(); });
}

void PlainFile(benchmark::State& state) {
    const RunningSystem system;
    KString name;
    // The system above must be running by now, since the file handler comes from it.
    Sys::FileHandler()->CreateTempFileName(name);
    const int file = open(ToUtf8(name.View()).c_str(), O_RDWR | O_CREAT | O_EXCL, S_IRUSR | S_IWUSR);
    PageBlocks(
        state,
        [&](int i, void* data) {
            // The offset is widened before multiplying. Block 99,999 starts at byte 409,595,904,
            // but an int product would overflow from block 524,288 on.
            return pwrite(file, data, kBlockSize, off_t(i) * kBlockSize) == kBlockSize;
        },
        [&](int i, void* data) { return pread(file, data, kBlockSize, off_t(i) * kBlockSize) == kBlockSize; },
        [](int) {});
    close(file);
}

constexpr int kVertexCount = 5'000'000;
// Six floats per vertex, three for the position and three for the normal: 30,000,000 floats or 120
// MB.
constexpr std::size_t kWords = std::size_t(kVertexCount) * 6;

void OurTransform(benchmark::State& state) {
    const VertexFormat format(EVertexFormat::Position | EVertexFormat::Normal);
    // 0.6 and 0.8 squared add up to 1, so the upper 3x3 part is a pure rotation and repeated
    // passes do not scale the data. The last row moves by (1, 2, 3).
    const ADevMatrix turn(0.6f, 0.8f, 0, 0, -0.8f, 0.6f, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1);
    std::vector<float> vertices(kWords, 0.5f);
    float* const stream = vertices.data();
    for (auto _ : state) {
        Utilities::TransformHelper::TransformBuffer(&stream, &format, 0, kVertexCount, &turn);
        benchmark::ClobberMemory();
    }
}

void CopyVertices(benchmark::State& state) {
    const std::vector<float> vertices(kWords, 0.5f);
    std::vector<float> copy(kWords);
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::memcpy(copy.data(), vertices.data(), kWords * sizeof(float)));
        // Makes the compiler assume that memory is read, so it cannot drop a copy whose result
        // goes unused.
        benchmark::ClobberMemory();
    }
}

const Row kPager("buffers.pager", 1.5, OurPager, PlainFile);
const Row kTransform("buffers.transform", 1.5, OurTransform, CopyVertices);
const Row kTransformOnOneCore("buffers.transform_one_core", 1.5, OnOneCore<OurTransform>, CopyVertices);

} // namespace
} // namespace Vyr::Bench
