/*
 * Stores the surfaces of a raster and gives each its memory on first access. Until then a surface
 * stands for one block, mFill, repeated over its whole size, so reading works without memory and a
 * clear must change mFill as well as the surfaces that have memory. Copies and mip levels pass
 * through Surface first, which allocates and writes the fill, and BlockAt relies on that having
 * happened.
 */
#include "common/memory/SurfaceStore.h"

#include <cstring>

namespace Vyr::Devices {
namespace {

/// Calls `visit` with every position below `count`.
template <class Visit>
void ForEachPosition(const vec3<int>& count, Visit visit) {
    // The x axis runs fastest, which matches the order in memory. A count of 0 on an axis visits
    // nothing.
    for (int z = 0; z < count.z; ++z) {
        for (int y = 0; y < count.y; ++y) {
            for (int x = 0; x < count.x; ++x) {
                visit(vec3<int>(x, y, z));
            }
        }
    }
}

} // namespace

std::byte* SurfaceStore::Surface(int index) {
    if (index < 0 || index >= mLayout.SurfaceCount()) {
        return nullptr;
    }
    auto& surface = mSurfaces[index];
    if (!surface) {
        const std::size_t bytes = mLayout.SurfaceBytes(index);
        surface.reset(VyrAllocateArray<std::byte>(bytes));
        // After a failed allocation the pointer stays null, so a later call tries again. The fill
        // keeps earlier clears visible in the new memory.
        if (surface) {
            RepeatFill(surface.get(), bytes);
        }
    }
    return surface.get();
}

void SurfaceStore::Read(int index, std::byte* to) const {
    if (mSurfaces[index]) {
        std::memcpy(to, mSurfaces[index].get(), mLayout.SurfaceBytes(index));
    } else {
        RepeatFill(to, mLayout.SurfaceBytes(index));
    }
}

// Doubles what is filled, since a copy for each block would cost more than a whole upload.
void SurfaceStore::RepeatFill(std::byte* to, std::size_t bytes) const {
    const std::size_t blockBytes = mLayout.BytesPerBlock();
    std::memcpy(to, mFill.data(), blockBytes);
    // Each copy reads from the start and is no longer than what is filled, so the ranges cannot
    // overlap. With 4-byte blocks and 20 bytes, the steps after the first block copy 4, 8 and then
    // the last 4.
    for (std::size_t filled = blockBytes; filled < bytes; filled *= 2) {
        std::memcpy(to + filled, to, Min(filled, bytes - filled));
    }
}

void SurfaceStore::Fill(const Block& value, const Block& mask) {
    const std::size_t blockBytes = mLayout.BytesPerBlock();
    const auto fill = [&](std::byte* block) {
        for (std::size_t i = 0; i < blockBytes; ++i) {
            // Bits outside the mask survive: a byte 0x12 with value 0xAB and mask 0xF0 becomes
            // 0xA2.
            block[i] = (block[i] & ~mask[i]) | (value[i] & mask[i]);
        }
    };
    fill(mFill.data());
    for (int index = 0; index < mLayout.SurfaceCount(); ++index) {
        // A surface without memory counts as 0 bytes and is skipped, since the new mFill already
        // speaks for it.
        const std::size_t bytes = mSurfaces[index] ? mLayout.SurfaceBytes(index) : 0;
        for (std::size_t offset = 0; offset < bytes; offset += blockBytes) {
            fill(&mSurfaces[index][offset]);
        }
    }
}

// Takes a position in blocks, not texels, and needs a surface that already has memory.
std::byte* SurfaceStore::BlockAt(int index, const vec3<int>& block) {
    return mSurfaces[index].get() + block.z * mLayout.SlicePitch(index) + block.y * mLayout.RowPitch(index) +
           static_cast<std::size_t>(block.x) * mLayout.BytesPerBlock();
}

// Also gives the surface its memory, which the copy needs next. The Min test rejects negative
// numbers and the Max test rejects a box that sticks out: first 6 and count 3 reach 9 and fail on
// 8 blocks.
bool SurfaceStore::Holds(int index, const vec3<int>& first, const vec3<int>& count) {
    const vec3<int> zero;
    return Surface(index) && Min(Min(first, count), zero) == zero &&
           Max(first + count, mLayout.SurfaceBlocks(index)) == mLayout.SurfaceBlocks(index);
}

bool SurfaceStore::CopyFrom(SurfaceStore& source, int sourceIndex, const vec3<int>& sourceMin,
                            const vec3<int>& sourceMax, int index, const vec3<int>& corner) {
    const vec3<int> block(mLayout.BlockSide(), mLayout.BlockSide(), 1);
    const vec3<int> from = sourceMin / block, to = corner / block;
    // The end is exclusive and rounds up to whole blocks, while the start rounds down. With
    // 4-texel blocks, texels 4 to 10 give from 1 and count 2.
    const vec3<int> count = (sourceMax + block - 1) / block - from;
    if (source.mLayout.BytesPerBlock() != mLayout.BytesPerBlock() ||
        !source.Holds(sourceIndex, from, count) || !Holds(index, to, count)) {
        return false;
    }

    const std::size_t rowBytes = static_cast<std::size_t>(count.x) * mLayout.BytesPerBlock();
    ForEachPosition({1, count.y, count.z}, [&](const vec3<int>& row) {
        // The source may be this same store, so the two rows may overlap, which memmove allows and
        // memcpy does not.
        std::memmove(BlockAt(index, to + row), source.BlockAt(sourceIndex, from + row), rowBytes);
    });
    return true;
}

bool SurfaceStore::GenerateMipMaps() {
    if (mLayout.BlockSide() != 1) {
        return false;
    }
    for (int index = 1; index < mLayout.SurfaceCount(); ++index) {
        // This is the top level of a slice, which has no level above it in the same slice and
        // keeps its pixels.
        if (index % mLayout.mipLevels == 0) {
            continue;
        }
        if (!Surface(index - 1) || !Surface(index)) {
            return false;
        }
        const vec3<int> last = mLayout.SurfaceSize(index - 1) - 1;
        ForEachPosition(mLayout.SurfaceSize(index), [&](const vec3<int>& texel) {
            // Texel 1 takes texel 2 of the level above. Levels are built in rising order because
            // each reads the one before it.
            std::memcpy(BlockAt(index, texel), BlockAt(index - 1, Min(texel * 2, last)),
                        mLayout.BytesPerBlock());
        });
    }
    return true;
}

} // namespace Vyr::Devices
