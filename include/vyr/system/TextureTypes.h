#pragma once

#include "vyr/foundation/Fwd.h"
#include "vyr/objects/Flags.h"
#include "vyr/objects/Formats.h"
#include "vyr/system/Types.h"

namespace Vyr::Devices {

inline constexpr int kCubeFaces = 6;

/// The slices that one layer of such a texture takes.
constexpr int FacesOf(ETextureType type) {
    return type == ETextureType::Cube ? kCubeFaces : 1;
}

/// The use for which a device is asked whether it supports the format of such a texture.
constexpr ERasterUsage RasterUsageOf(ETextureType type) {
    switch (type) {
        case ETextureType::Cube: return ERasterUsage::CubeTexture;
        case ETextureType::Volume: return ERasterUsage::VolumeTexture;
        default: return ERasterUsage::Texture;
    }
}

/// What kind of raster an `IBaseRaster` is.
enum class EBitmapType { Texture = 0, Target = 1, SwapChain = 2 };

/// What a device does with an image whose size it cannot hold.
enum class EResizeMethod {
    Default = 0,    ///< Resample the image to a size that the device can hold.
    KeepSize = 1,   ///< Nothing: the texels are data. Creation fails beyond the device's limits.
    Pad = 2,        ///< Keep the texels; they fill the top left corner of a larger texture.
    ScaleOnLoad = 3 ///< As `Default`, and the image handler is told so when it loads the image.
};

/// What the device did to fit a texture.
enum class EResizeState { Unchanged = 0, Scaled = 1, Padded = 2 };

enum class EStereoActiveEye { Both = 0, Left = 1, Right = 2 };

enum class ETextureCacheFlags {
    None = 0,        ///< A miss answers `ETextureResult::NotFound`.
    CreateOnMiss = 2 ///< A miss loads or creates the texture.
};
VYR_FLAGS(ETextureCacheFlags)

/// How the target cache asks a device for a target.
enum class ETargetFlags {
    None = 0,
    Sampled = 0x01, ///< Shaders will read the target.
    Plain = 0x20,
    Cube = 0x40,
    UnorderedAccess = 0x80
};
VYR_FLAGS(ETargetFlags)

/// Describes a texture to create.
///
/// Initial data holds level 0 of each slice (each of the six faces of a cube, in the order +X, -X, +Y, -Y,
/// +Z, -Z), one after the other, rows from the top. The device derives the lower levels from it.
struct TextureAttribute {
    /// Asks for every level down to one texel.
    static constexpr int kFullMipChain = 0;

    int width = 1;
    int height = 1;
    int depth = 1;
    int rowPitch = 0; ///< Bytes between the rows of the initial data; 0 when they are tightly packed.
    EFormat format = EFORMAT_UNKNOWN;
    int mipLevels = 1;
    int arraySize = 1; ///< Layers of a layered texture; a cube counts as one.
    EResourceUsage usage = EResourceUsage::Default;
    EAccessFlags access = EAccessFlags::None;
    ETextureType type = ETextureType::Texture2D;
};

} // namespace Vyr::Devices
