/*
 * Bakes a tree of texture functions into a texture, or returns the one that the device's cache
 * already holds under the same key. The instance overload at the end brings the attached data's
 * size and domain up to date, calls the data overload and stores what comes back. The data
 * overload lifts the root's transform out of the tree, works out the box to bake and the mapping
 * to it, then searches the cache or fills a new texture. The lift has to outlive both the key and
 * the fill, because both read the transforms of the tree.
 */
#include "vyr/draw/RenderGeom.h"
#include "vyr/effects/EffectInstance.h"
#include "vyr/effects/parameters/ParameterInterfaces.h"
#include "vyr/objects/KString.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/proctex/ProceduralTexture.h"
#include "vyr/system/DeviceCaps.h"
#include "vyr/system/TextureTypes.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/TextureCache.h"
#include "vyr/textures/FormatConvertor.h"
#include "vyr/textures/MappableRaster.h"
#include "vyr/textures/Texture.h"
#include "vyr/textures/TextureInstance.h"

#include <algorithm>
#include <span>
#include <unordered_map>

namespace Vyr::Devices {
namespace {

bool AllFinite(std::span<const float> values) {
    return std::ranges::all_of(values, [](float value) { return std::isfinite(value); });
}

/// Takes the root's transform out of a function tree for a scope. The pixels are then those of the root's own
/// space, whose unit square tiles, and the transform can go into the mapping instead.
class RootTransformLift {
public:
    // An inverse with a NaN or an infinity leaves the tree as it is and `mSaved` empty, so that
    // the destructor has nothing to put back.
    explicit RootTransformLift(ATextureFunction& root) {
        // A transform that flattens space cannot be undone; it stays in the pixels.
        if (const mat4<float> inverse = Inverse(root.Transform()); AllFinite(inverse.m)) {
            mLifted = root.Transform();
            AdjustTextureTransforms(root, inverse);
        }
    }

    RootTransformLift(const RootTransformLift&) = delete;
    RootTransformLift& operator=(const RootTransformLift&) = delete;

    // Puts back the saved matrices themselves instead of multiplying the transform in again, so
    // repeated bakes add no rounding error to the tree.
    ~RootTransformLift() {
        for (const auto& [function, transform] : mSaved) {
            function->Transform(transform);
        }
    }

    const mat4<float>& Lifted() const { return mLifted; }

private:
    // Every function in the tree gets the inverse on the right, not just the root, as each one
    // applies its own transform to the same incoming point. With a root that scales by 2 and a
    // child that scales by 6, the root ends at 1 and the child at 3, so the two still fit
    // together.
    void AdjustTextureTransforms(ATextureFunction& function, const mat4<float>& inverse) {
        // The entry is made before the change, so it holds the original transform. A second visit
        // must not multiply again, or a shared function would be moved twice.
        if (!mSaved.try_emplace(&function, function.Transform()).second) {
            return; // It fills more than one slot.
        }
        function.Transform(Multiply(function.Transform(), inverse));
        for (int i = 0; i < function.SubTextureCount(); ++i) {
            AdjustTextureTransforms(*function.SubTextureFunction(i), inverse);
        }
    }

    // Assigned only when the inverse was finite.
    mat4<float> mLifted;
    // Both the undo list and the set of functions already visited. The pointers own nothing, so
    // the tree must outlive this object.
    std::unordered_map<ATextureFunction*, mat4<float>> mSaved;
};

/// The box that is baked, and the matrix that takes it to the unit cube.
struct Domain {
    vec3<float> minimum, maximum;
    mat4<float> toUnitCube;
};

Domain ComputeProceduralMapping(const ProceduralTextureData& data) {
    Domain domain;
    data.GetTextureDomain(domain.minimum, domain.maximum);
    vec3<float> extent = domain.maximum - domain.minimum;
    // The minimum density caps the box at the pixel count divided by it. 256 pixels at a density
    // of 64 cover at most 4 units, so a domain from 0 to 10 is baked from 0 to 4. The minimum
    // corner stays where it is.
    if (data.MinimumDPI() > 0) {
        extent = Min(extent, vec3<float>(data.Dimensions()) / static_cast<float>(data.MinimumDPI()));
        domain.maximum = domain.minimum + extent;
    }

    constexpr float kFlat = 1e-6f;
    vec3<float> scale;
    for (int axis = 0; axis < 3; ++axis) {
        // A flat axis, such as z of a planar domain, keeps a scale of 1 instead of dividing by
        // zero.
        scale[axis] = std::abs(extent[axis]) < kFlat ? 1 : 1 / extent[axis];
    }
    // A NaN extent is not below `kFlat` and so arrives here as a NaN scale. All three axes then
    // fall back to 1, not only the bad one.
    if (!AllFinite({{scale.x, scale.y, scale.z}})) {
        ObjModel::Warning(L"Invalid scale factor");
        scale = vec3(1.0f);
    }
    // The right-hand matrix acts first: the minimum moves to the origin, then the extent shrinks
    // to 1. In a box from 2 to 6, a coordinate of 3 becomes 1 and then 0.25.
    domain.toUnitCube = Multiply(Scale(scale), Translation({-domain.minimum, 0}));
    return domain;
}

// Keeps the texture type, the usage for the format query and the warnings of one shape together,
// so that `FindOrBake` needs no branches of its own for them.
struct TextureKind {
    ETextureType type;
    ERasterUsage usage;
    const wchar_t* noFormatWarning;
    const wchar_t* noTextureWarning;
};

constexpr TextureKind kPlane{ETextureType::Texture2D, ERasterUsage::Texture,
                             L"Unable to find a raster format to generate a 2D procedural texture.",
                             L"Unable to acquire texture resource to generate a 2D procedural texture."};
constexpr TextureKind kVolume{ETextureType::Volume, ERasterUsage::VolumeTexture,
                              L"Unable to find a raster format to generate a 3D procedural texture.",
                              L"Unable to acquire texture resource to generate a 3D procedural texture."};
constexpr TextureKind kCube{ETextureType::Cube, ERasterUsage::CubeTexture,
                            L"Unable to find a raster format to generate a cube procedural texture.",
                            L"Unable to acquire texture resource to generate a cube procedural texture."};

const TextureKind& ChooseKind(const ProceduralTextureData& data, const Domain& domain) {
    // A volume needs both a box with depth and at least two slices. A 3D function with a size of
    // 64 by 64 by 1 is baked as a plane.
    const bool hasDepth = domain.minimum.z != domain.maximum.z && data.Dimensions().z >= 2;
    switch (data.TextureFunction()->Type()) {
        case ETextureFunctionType::TextureCube: return kCube;
        case ETextureFunctionType::Texture3D: return hasDepth ? kVolume : kPlane;
        default: return kPlane;
    }
}

// The faces of a cube are square, so its height repeats the width. Depth counts for volumes alone;
// for the other types it is 1, so a stray z size does not split the cache key.
TextureAttribute DescribeTexture(const ProceduralTextureData& data, ETextureType type, EFormat format) {
    const vec3<int>& size = data.Dimensions();
    return {.width = size.x,
            .height = type == ETextureType::Cube ? size.x : size.y,
            .depth = type == ETextureType::Volume ? size.z : 1,
            .format = format,
            .mipLevels = data.Mipmaps(),
            .usage = data.Usage(),
            .access = data.ReadAccess() ? EAccessFlags::ReadWrite : EAccessFlags::Write,
            .type = type};
}

/// Empty when the tree has no key, and so cannot be shared.
KString CacheKey(const ATextureFunction& function, const TextureAttribute& attribute, const Domain& domain) {
    constexpr int kUsualKeyLength = 256;
    StringBuilder key(kUsualKeyLength);
    // A failed key may already have text in the builder, which is dropped here.
    if (!function.CreateKey(key)) {
        return {};
    }
    // The same function gives other pixels for another size, box or format, so these follow the
    // function's own key. A new setting that changes the baked texture has to join them, or two
    // different textures would share one entry.
    return key.Add('_', AFormatConvertor::FormatToString(attribute.format), "_{", attribute.width, ',',
                   attribute.height, "}_", domain.minimum, '_', domain.maximum, '_', attribute.depth, '_',
                   attribute.mipLevels, '_', static_cast<int>(attribute.usage), '_',
                   static_cast<int>(attribute.access));
}

// Writes mip level 0 only; the caller derives the rest. On failure the texture may be partly
// filled, and the caller must not hand it out.
bool FillTopLevel(AVirtualDevice& device, ASimpleTexture& texture, ATextureFunction& function,
                  const Domain& domain) {
    const bool isCube = function.Type() == ETextureFunctionType::TextureCube;
    for (int face = 0; face < (isCube ? kCubeFaces : 1); ++face) {
        // The raster is released at the end of each pass, also when the function returns early.
        const std::unique_ptr<AMappableRaster, CallDelete> raster(
            texture.FaceRaster(ASimpleTexture::SubTextureIndex(0, face, texture.MipLevels())));
        if (!raster) {
            ObjModel::Error(L"Unable to get raster to fill a procedural texture.");
            return false;
        }
        // A cube face is filled without the domain, which matters only for planes and volumes.
        if (!(isCube ? raster->FillCube(&function, face)
                     : raster->Fill(&function, domain.minimum, domain.maximum))) {
            return false;
        }
        if (isCube) {
            device.FinishCommands(EFinishCommandOptions::Execute);
        }
    }
    return true;
}

// Returns null when there is no fitting format, no texture to be had or the fill fails.
AutoPtr<ASimpleTexture> FindOrBake(AVirtualDevice& device, const ProceduralTextureData& data,
                                   const Domain& domain) {
    const TextureKind& kind = ChooseKind(data, domain);
    const EFormat format =
        device.Caps()->GetCompatibleFormat(data.Format(), kind.usage | ERasterUsage::Dynamic);
    if (format == EFORMAT_UNKNOWN) {
        ObjModel::Warning(kind.noFormatWarning);
        return nullptr;
    }

    ATextureFunction& function = *data.TextureFunction();
    const TextureAttribute attribute = DescribeTexture(data, kind.type, format);
    const KString key = CacheKey(function, attribute, domain);
    TextureCache& cache = device.Caches().Textures();
    AutoPtr<ASimpleTexture> texture;
    // Leaves its result in `texture`. Without a key the texture is acquired unnamed and the flags
    // play no part.
    const auto acquire = [&](ETextureCacheFlags flags) {
        const ETextureResult result =
            key.IsEmpty() ? cache.Acquire(attribute, nullptr, EResizeMethod::KeepSize, texture)
                          : cache.Acquire(key, attribute, nullptr, EResizeMethod::KeepSize, texture, nullptr,
                                          nullptr, flags);
        return result == ETextureResult::Success && texture;
    };

    // Looks without creating first, because a hit is already baked and must not be filled again. A
    // single call with `CreateOnMiss` could not tell a finished texture from an empty new one.
    if (!key.IsEmpty() && acquire(ETextureCacheFlags::None)) {
        return texture;
    }
    if (!acquire(ETextureCacheFlags::CreateOnMiss)) {
        ObjModel::Warning(kind.noTextureWarning);
        return nullptr;
    }
    if (!FillTopLevel(device, *texture, function, domain)) {
        if (!key.IsEmpty()) {
            cache.RemoveByName(texture->Name()); // Or the next request would take it as baked.
        }
        return nullptr;
    }
    // With a count of 1 there is no lower level to derive. Any other count, 0 included, derives
    // them from the level just filled.
    if (data.Mipmaps() != 1) {
        texture->GenerateMipMaps();
    }
    return texture;
}

} // namespace

// `mapping` goes in and out: the new matrices are put in front of what the caller passed, which
// therefore acts first. Without a function it stays untouched; when the bake itself fails it has
// already been changed.
AutoPtr<ASimpleTexture> BuildProceduralTexture(AVirtualDevice& device, const ProceduralTextureData& data,
                                               mat4<float>& mapping) {
    if (!data.TextureFunction()) {
        return nullptr;
    }
    // Changes the caller's tree until this function returns, even though `data` is const, so
    // nothing else may use the tree meanwhile.
    const RootTransformLift lift(*data.TextureFunction());
    const Domain domain = ComputeProceduralMapping(data);
    // With a lifted scale of 2 and a box from 0 to 4, a coordinate of 1 becomes 2 and then 0.5.
    // When transformations are disabled, the root's lifted transform ends up in neither the pixels
    // nor the mapping.
    mapping = Multiply(
        data.DisableTransformations() ? domain.toUnitCube : Multiply(domain.toUnitCube, lift.Lifted()),
        mapping);
    return FindOrBake(device, data, domain);
}

void BuildProceduralTexture(AVirtualDevice& device, TextureInstance* instance, IRenderGeom* geometry,
                            const EffectInstance* effectInstance, const vec3<int>& dimensions) {
    ProceduralTextureData* data = instance ? ProceduralTextureData::AttachedTo(*instance) : nullptr;
    if (!data) {
        return;
    }
    // A size with x or y below 1, or with a z of 0, counts as not given, and the data keeps its
    // own.
    if (dimensions.x >= 1 && dimensions.y >= 1 && dimensions.z != 0) {
        data->Dimensions(dimensions);
    }
    // Replaces the stored domain, though a tileable function is still baked over the unit cube.
    if (geometry) {
        vec3<float> minimum, maximum;
        geometry->GetTextureDomain(minimum, maximum);
        data->SetTextureDomain(minimum, maximum);
    }

    mat4<float> mapping;
    // A failed bake arrives here as null, and the code below runs all the same.
    instance->TheTexture(BuildProceduralTexture(device, *data, mapping).Get());

    const IDelete* attachment = instance->GetAttachmentIDeleteData(ParameterDependencyInfo::InterfaceID());
    // The mapping is used only with this attachment; otherwise it is dropped and the data stays
    // attached for another bake.
    if (const auto* dependency = dynamic_cast<const ParameterDependencyInfo*>(attachment)) {
        instance->Transform(mapping);
        if (effectInstance) {
            effectInstance->Values().AsMatrix(dependency->ParameterIndex(), mapping);
        }
        // After this the instance is no longer procedural, and a further call returns at the top.
        // `data` must not be used from here on.
        instance->RemoveAttachment(ProceduralTextureData::InterfaceID());
    }
}

} // namespace Vyr::Devices
