#pragma once

#include "vyr/objects/Formats.h"
#include "vyr/proctex/TextureFunction.h"
#include "vyr/system/Types.h"

namespace Vyr::Devices {

class ASimpleTexture;
class EffectInstance;
class IRenderGeom;
class TextureInstance;

/// A function tree and the texture that is to be made from it. A host may attach it to a `TextureInstance`
/// under `InterfaceID`, to be baked when the geometry is known. Copies share the function.
class VYR_DEVICES_API ProceduralTextureData : public IDelete, public IBaseInterface {
public:
    VYR_INTERFACE(ProceduralTextureData, IBaseInterface, L"ProceduralTextureData")

    /// The domain starts at one unit per texel.
    ProceduralTextureData(ATextureFunction* function, const vec3<int>& dimensions, int minimumDPI,
                          bool disableTransformations, EFormat format);

    /// The data that an object carries, or null.
    static ProceduralTextureData* AttachedTo(const AAttachable& object);

    ATextureFunction* TextureFunction() const { return mFunction; }
    void TextureFunction(ATextureFunction* function) { mFunction = function; }

    /// In texels. A cube takes only the width, and a plane texture no depth.
    const vec3<int>& Dimensions() const { return mDimensions; }
    void Dimensions(const vec3<int>& dimensions) { mDimensions = dimensions; }

    /// The device's nearest format is used. Once unknown, the format cannot be changed.
    EFormat Format() const { return mFormat; }
    void Format(EFormat format);

    /// 0, the default, stands for a full chain. Once negative, the count cannot be changed.
    int Mipmaps() const { return mMipmaps; }
    void Mipmaps(int count);

    EResourceUsage Usage() const { return mUsage; }
    void Usage(EResourceUsage usage) { mUsage = usage; }
    bool ReadAccess() const { return mReadAccess; }
    void ReadAccess(bool readable) { mReadAccess = readable; }

    /// If positive, the fewest texels per unit: a domain too large for that is cut short at its far sides.
    int MinimumDPI() const { return mMinimumDPI; }
    void MinimumDPI(int texelsPerUnit) { mMinimumDPI = texelsPerUnit; }

    /// Leaves the root function's transform out of the mapping. It is never in the pixels.
    bool DisableTransformations() const { return mDisableTransformations; }
    void DisableTransformations(bool disable) { mDisableTransformations = disable; }

    /// The box of the root function's space that is baked. For a tileable function it is always the unit
    /// cube.
    void GetTextureDomain(vec3<float>& minimum, vec3<float>& maximum) const;
    void SetTextureDomain(const vec3<float>& minimum, const vec3<float>& maximum);

private:
    AutoPtr<ATextureFunction, Atomic> mFunction;
    vec3<int> mDimensions;
    EFormat mFormat;
    EResourceUsage mUsage = EResourceUsage::Default;
    int mMipmaps = 0;
    bool mReadAccess = false;
    int mMinimumDPI;
    bool mDisableTransformations;
    vec3<float> mDomainMinimum;
    vec3<float> mDomainMaximum;
};

/// Bakes a function into a plane, volume or cube texture, or finds the texture that an equal request made.
/// Null on failure. `mapping`, which takes the caller's coordinates to the function's input, is extended so
/// that it leads into the texture's unit cube.
///
/// The transforms in the tree are changed during the call, so no other thread may use any of its functions.
VYR_DEVICES_API AutoPtr<ASimpleTexture> BuildProceduralTexture(AVirtualDevice& device,
                                                               const ProceduralTextureData& data,
                                                               mat4<float>& mapping);

/// Bakes the data attached to `instance`, if any, over the geometry's texture domain, and makes the result
/// the instance's texture. `dimensions` replace the data's unless the width or height is below 1 or the depth
/// 0.
///
/// If the instance also carries a `ParameterDependencyInfo`, the mapping becomes its transform and the value
/// of that parameter of `effectInstance`, and the data is removed. The geometry and effect instance may be
/// null.
VYR_DEVICES_API void BuildProceduralTexture(AVirtualDevice& device, TextureInstance* instance,
                                            IRenderGeom* geometry, const EffectInstance* effectInstance,
                                            const vec3<int>& dimensions);

} // namespace Vyr::Devices
