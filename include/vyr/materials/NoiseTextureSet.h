#pragma once

#include "vyr/foundation/Fwd.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace Vyr::Devices {

class AVirtualDevice;
class ASimpleTexture;
class TextureInstance;

/// The four lookup tables from which the wood shader evaluates its gradient noise, made once for each root
/// device the first time a wood effect instance needs them. The tables never change.
///
/// Sets are nodes of one process-wide list that only grows at its head; they live until `ReleaseAll`.
class VYR_DEVICES_API NoiseTextureSet {
public:
    /// The slots of the four textures, in the order in which they are built.
    enum class ETable {
        Permutation,   ///< 256 bytes of the permutation, bound as "inoise_perm_texture".
        Gradient,      ///< 256 floats of one-dimensional gradients, bound as "inoise_grad_texture".
        Permutation2D, ///< 256 x 256 texels of four hashed corners, bound as "inoise_perm_texture_3f".
        Gradient3D,    ///< 256 texels of improved-noise gradients, bound as "inoise_grad_texture_3f".
    };
    static constexpr int kTableCount = 4;

    /// The permutation of improved noise, each of 0 to 255 once.
    static const std::array<std::uint8_t, 256>& Permutation();
    /// The gradients of the one-dimensional noise, all within [-0.9908, 0.9909].
    static const std::array<float, 256>& Gradients1D();
    /// The sixteen gradient directions of improved noise, as bytes: -1 is 0, 0 is 127 and 1 is 255.
    static const std::array<std::array<std::uint8_t, 3>, 16>& Gradients3D();

    /// The set of the device's root device, built on its first need. Null without a device or when a
    /// texture cannot be made; the next call then tries again. Any drawing thread may call.
    static NoiseTextureSet* Acquire(AVirtualDevice* device);
    /// Builds the four textures of an empty set in the order of `ETable`, through the texture cache of the
    /// set's device. The first failure stops the build; what was made so far stays in the set.
    static bool Create(AVirtualDevice* device, NoiseTextureSet& set);
    /// Destroys every set and leaves the list empty. No drawing thread may use a set meanwhile.
    static void ReleaseAll();

    /// An empty set for a root device, in no list.
    explicit NoiseTextureSet(AVirtualDevice* device) : mDevice(device) {}
    NoiseTextureSet(const NoiseTextureSet&) = delete;
    NoiseTextureSet& operator=(const NoiseTextureSet&) = delete;
    /// Releases the textures that the set holds.
    ~NoiseTextureSet();

    /// The texture of a slot, or null while it is not made; the set keeps the reference.
    TextureInstance* Texture(ETable table) const { return mTextures[Index(table)].load(); }
    /// The root device that the set belongs to.
    AVirtualDevice* Device() const { return mDevice; }

    /// The filling routines of the four textures, which also write their contents again after a device
    /// loss. Each writes nothing and answers false when `byteCount` is not its table's size.
    static bool FillPermutation(ASimpleTexture* texture, std::uint64_t byteCount, void* data);
    static bool FillGradient(ASimpleTexture* texture, std::uint64_t byteCount, void* data);
    static bool FillPermutation2D(ASimpleTexture* texture, std::uint64_t byteCount, void* data);
    static bool FillGradient3D(ASimpleTexture* texture, std::uint64_t byteCount, void* data);

private:
    static constexpr int Index(ETable table) { return static_cast<int>(table); }
    static NoiseTextureSet* Find(AVirtualDevice* key);
    /// Stores a texture in its slot, releasing the one that was there.
    void Store(ETable table, TextureInstance* texture);

    std::array<std::atomic<TextureInstance*>, kTableCount> mTextures{};
    AVirtualDevice* mDevice;
    NoiseTextureSet* mNext = nullptr;
};

} // namespace Vyr::Devices
