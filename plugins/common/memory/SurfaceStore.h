#pragma once

#include "common/textures/TextureLayout.h"
#include "vyr/objects/Memory.h"

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

namespace Vyr::Devices {

/// The pixels of a raster in system memory. A surface takes memory only once it is accessed, so that making
/// and clearing rasters costs nothing.
class SurfaceStore {
public:
    /// The bytes of one pixel or compressed block.
    using Block = std::array<std::byte, 16>;
    using Bytes = std::unique_ptr<std::byte[], VyrDeleter>;

    explicit SurfaceStore(const TextureLayout& layout) : mLayout(layout), mSurfaces(layout.SurfaceCount()) {}

    const TextureLayout& Layout() const { return mLayout; }

    /// Null for a bad index and when memory runs out.
    std::byte* Surface(int index);
    /// Copies a surface out, without giving memory to one that has none. The index must be good.
    void Read(int index, std::byte* to) const;
    /// Makes `texels`, which hold a whole surface, that surface's memory. The index must be good.
    void Adopt(int index, Bytes texels) { mSurfaces[index] = std::move(texels); }
    /// Sets the bits of `mask` in every pixel to those of `value`.
    void Fill(const Block& value, const Block& mask);
    /// Copies a box of texels from a store with blocks of the same size. False unless it lies inside both.
    bool CopyFrom(SurfaceStore& source, int sourceIndex, const vec3<int>& sourceMin,
                  const vec3<int>& sourceMax, int index, const vec3<int>& corner);
    /// Fills each lower level with every second texel of the one above.
    bool GenerateMipMaps();

private:
    void RepeatFill(std::byte* to, std::size_t bytes) const;
    std::byte* BlockAt(int index, const vec3<int>& block);
    bool Holds(int index, const vec3<int>& first, const vec3<int>& count);

    TextureLayout mLayout;
    Block mFill{}; ///< What the surfaces without memory hold.
    std::vector<Bytes> mSurfaces;
};

} // namespace Vyr::Devices
