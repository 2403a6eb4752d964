#pragma once

// The physically based Marvane materials: plain values that a host owns and turns into effect instances.

#include "vyr/materials/ChannelSources.h"
#include "vyr/system/Types.h"

#include <array>
#include <initializer_list>
#include <memory>

namespace Vyr::Devices {

class AFragment;
class AParameterSet;
class AVirtualDevice;
class EffectInstance;
class IRenderEffect;
class OutParameter;
class InParameter;
class ParameterValues;

/// What the graph builder hands back, in the order of the roles that the material instance gives them.
enum class EMarvaneSlot {
    Shader,
    Normal,
    Normal2,
    Gloss,
    Gloss2,
    RotationAngle,
    RotationAngle2,
    Reflectance,
    Reflectance2,
    Roughness,
    Roughness2,
    Anisotropy,
    Anisotropy2,
};
inline constexpr int kMarvaneSlotCount = 13;
/// Each slot holds one reference, which the holder of the slots releases.
using MarvaneGraphSlots = std::array<AFragment*, kMarvaneSlotCount>;

/// The surface properties of every Marvane material, and the road from a material to an effect instance.
///
/// Setters refuse a literal out of its range with a warning that names the setter, the value and the range,
/// leaving the material as it was; an accepted value that changes the graph marks the material dirty. One
/// thread at a time uses a material.
class VYR_DEVICES_API MarvaneMaterialBase {
public:
    enum MicrofacetTypeEnum : std::int32_t { Beckmann = 0, GGX = 1 };

    virtual ~MarvaneMaterialBase();

    /// The defaults, and a clean material; the cached effect is forgotten, so that the next conversion
    /// builds the key again.
    virtual void Reset();

    /// A new instance that the caller owns, of the effect that the device's cache holds for the material's
    /// key, made and cached first when it has none; null when no graph can be made. The material keeps a
    /// reference to the effect, and reuses it while it is clean and the device is the same.
    virtual EffectInstance* ToEffectInstance(AVirtualDevice& device);

    EFeatureLevel RequiredFeatureLevel() const { return EFeatureLevel::Level3_0; }
    bool IsDirty() const { return mDirty; }

    /// @name Surface properties
    /// @{
    MicrofacetTypeEnum SurfaceMicrofacetType() const { return mMicrofacetType; }
    void SurfaceMicrofacetType(MicrofacetTypeEnum type);
    const ColorSource& SurfaceAlbedo() const { return mAlbedo; }
    /// Literal components in [0, 1].
    void SurfaceAlbedo(const ColorSource& albedo);
    const FloatSource& SurfaceRoughness() const { return mRoughness; }
    /// A literal in [0, 1]; so are anisotropy, rotation and cut-out.
    void SurfaceRoughness(const FloatSource& roughness);
    const FloatSource& SurfaceAnisotropy() const { return mAnisotropy; }
    void SurfaceAnisotropy(const FloatSource& anisotropy);
    const FloatSource& SurfaceRotation() const { return mRotation; }
    void SurfaceRotation(const FloatSource& rotation);
    const BumpMap* SurfaceBumpMap() const { return mBumpMap.get(); }
    /// Takes ownership, null included, and deletes the map held before unless it is the same.
    void SurfaceBumpMap(BumpMap* bump);
    bool SurfaceBumpIsNormal() const { return mBumpIsNormal; }
    void SurfaceBumpIsNormal(bool isNormal);
    const FloatSource& SurfaceCutout() const { return mCutout; }
    void SurfaceCutout(const FloatSource& cutout);
    /// Above 0, the environment lighting can be switched to the ambient of the lights, scaled by this.
    float DefaultEnvironmentShading() const { return mEnvironmentShading; }
    void DefaultEnvironmentShading(float factor);
    /// An instance value only: the material stays clean.
    bool UsePhysicallyBasedDiffuse() const { return mPhysicallyBasedDiffuse; }
    void UsePhysicallyBasedDiffuse(bool on) { mPhysicallyBasedDiffuse = on; }
    /// @}

protected:
    MarvaneMaterialBase();
    /// The copy has a bump map of its own; the source keeps its own.
    MarvaneMaterialBase(const MarvaneMaterialBase& other);
    MarvaneMaterialBase& operator=(const MarvaneMaterialBase& other);

    /// Derives the compute flags from the fields and leaves the material clean.
    virtual void UpdateComputeFlags() = 0;
    /// The interned key of the current configuration.
    virtual UString* CreateKey() = 0;
    /// Fills the slots, all null on entry; false when no graph can be made.
    virtual bool CreateGraphs(MarvaneGraphSlots& slots, UString* key) = 0;
    /// A new instance of the effect with the material's values; the caller owns it.
    virtual EffectInstance* NewInstance(IRenderEffect& effect) = 0;

    void MarkDirty() { mDirty = true; }
    void ClearDirty() { mDirty = false; }

    /// Stores `value` and marks the material dirty when `accepted`.
    template <class T>
    void Accept(T& field, const T& value, bool accepted) {
        if (accepted) {
            field = value;
            mDirty = true;
        }
    }

    /// @name Graph helpers
    /// They make fragments from the class factory, wire them and answer the output to connect further.
    /// @{
    /// N.L, N.V, N.H and V.H of the layer's normal: the bump fragment, made to face the viewer, or else the
    /// base normal, which goes back through `layerNormal`. `nDotV`, when given, receives N.V's output.
    OutParameter* CreateVectorDots(AFragment*& layerNormal, AFragment* baseNormal, OutParameter* light,
                                   OutParameter* half, bool topLayer, OutParameter** nDotV) const;
    OutParameter* CreatePassFloat3(const ColorSource& source, UString* channel, OutParameter* uv) const;
    OutParameter* CreatePassFloat(const FloatSource& source, UString* channel, OutParameter* uv) const;
    OutParameter* CreatePassFloatToFloat3(const FloatSource& source, UString* channel,
                                          OutParameter* uv) const;
    OutParameter* CreateMicrofacetLobe(OutParameter* ndfType, OutParameter* localHalf, OutParameter* dots,
                                       OutParameter* roughness, OutParameter* anisotropy,
                                       OutParameter* rotation, OutParameter* reflectance,
                                       MicrofacetTypeEnum type) const;
    OutParameter* CreateD(MicrofacetTypeEnum type, OutParameter* alpha, OutParameter* localHalf) const;
    OutParameter* CreateG(MicrofacetTypeEnum type, OutParameter* alpha, OutParameter* dots) const;
    OutParameter* CreateF(OutParameter* reflectance, OutParameter* cosine) const;
    OutParameter* CreateFR(OutParameter* reflectance, OutParameter* cosine, OutParameter* alpha) const;
    /// Lets the renderer switch the input between its own value and the ambient of the lights.
    void ConnectEnvironmentSourceSelector(InParameter* environment) const;
    /// With an ambient factor, connects the selector to each of the environment fragment's `inputs`.
    void ConnectEnvironmentSwitches(AFragment* environment, std::initializer_list<UString*> inputs) const;
    /// The environment of an opaque surface, a diffuse and a specular part: the Marvane opaque types and
    /// the wood build it alike.
    OutParameter* MakeOpaqueEnvironment(OutParameter* diffuse, OutParameter* reflectance,
                                        OutParameter* albedo, OutParameter* nDotV, OutParameter* alpha) const;
    /// Clips by `cutout` (sampled at `uv` when mapped) into the combiner's cut-out input; a literal stays an
    /// input under the channel's own name, where the instance writes it.
    void ConnectCutoutClip(const FloatSource& cutout, AFragment* combiner, OutParameter* uv) const;
    /// @}

private:
    friend struct MarvaneMaterialAccess;

    bool mDirty = false;
    MicrofacetTypeEnum mMicrofacetType = GGX;
    ColorSource mAlbedo;
    FloatSource mRoughness;
    FloatSource mAnisotropy;
    FloatSource mRotation;
    std::unique_ptr<BumpMap> mBumpMap;
    bool mBumpIsNormal = false;
    FloatSource mCutout;
    float mEnvironmentShading = 0;
    bool mPhysicallyBasedDiffuse = true;
    AVirtualDevice* mCachedDevice = nullptr; ///< Compared only, never used.
    AutoPtr<IRenderEffect> mCachedEffect;
};

/// The general Marvane material: one of five types, each with properties of its own.
class VYR_DEVICES_API MarvaneMaterial : public MarvaneMaterialBase,
                                        public NetObjectCountImpl<MarvaneMaterial> {
public:
    enum MaterialTypeEnum : std::int32_t { Opaque = 0, Metal = 1, Layered = 2, Transparent = 3, Glazing = 4 };

    /// An opaque material with the defaults; registers the Marvane fragments that the class factory lacks.
    MarvaneMaterial();
    /// The copy has bump maps of its own; the source keeps its own.
    MarvaneMaterial(const MarvaneMaterial& other);
    MarvaneMaterial& operator=(const MarvaneMaterial& other);
    ~MarvaneMaterial() override;

    void Reset() override;

    /// @name Compute flags, as the last conversion left them
    /// @{
    bool BumpMapInUse() const { return mBumpMapInUse; }
    bool BottomBumpMapInUse() const { return mBottomBumpMapInUse; }
    bool CutoutInUse() const { return mCutoutInUse; }
    bool TranslucencyInUse() const { return mTranslucencyInUse; }
    bool EmissionInUse() const { return mEmissionInUse; }
    /// @}

    MaterialTypeEnum MaterialType() const { return mType; }
    /// Any value; an unknown type is reported when the material is converted.
    void MaterialType(MaterialTypeEnum type);

    /// @name Opaque
    /// @{
    const ColorSource& OpaqueDiffuseColor() const { return mOpaqueDiffuse; }
    void OpaqueDiffuseColor(const ColorSource& color);
    const FloatSource& OpaqueReflectance() const { return mOpaqueReflectance; }
    /// A literal in [0, 0.08].
    void OpaqueReflectance(const FloatSource& reflectance);
    float OpaqueTranslucentDepth() const { return mTranslucentDepth; }
    /// At least 0; above 0 turns translucency on, for any type.
    void OpaqueTranslucentDepth(float depth);
    const ColorSource& OpaqueTranslucentWeight() const { return mTranslucentWeight; }
    void OpaqueTranslucentWeight(const ColorSource& weight);
    float OpaqueEmissiveLuminance() const { return mEmissiveLuminance; }
    /// At least 0; above 0 turns emission on, for any type.
    void OpaqueEmissiveLuminance(float luminance);
    const ColorSource& OpaqueEmissiveWeight() const { return mEmissiveWeight; }
    void OpaqueEmissiveWeight(const ColorSource& weight);
    /// @}

    /// @name Metal
    /// @{
    const ColorSource& MetalReflectance() const { return mMetalReflectance; }
    void MetalReflectance(const ColorSource& reflectance);
    /// @}

    /// @name Layered
    /// @{
    const FloatSource& LayeredTopReflectance() const { return mTopReflectance; }
    /// A literal in [0, 0.08].
    void LayeredTopReflectance(const FloatSource& reflectance);
    const ColorSource& LayeredTopDiffuseColor() const { return mTopDiffuse; }
    void LayeredTopDiffuseColor(const ColorSource& color);
    const FloatSource& LayeredFraction() const { return mFraction; }
    void LayeredFraction(const FloatSource& fraction);
    const ColorSource& LayeredBottomReflectance() const { return mBottomReflectance; }
    void LayeredBottomReflectance(const ColorSource& reflectance);
    MicrofacetTypeEnum LayeredBottomMicrofacetType() const { return mBottomMicrofacetType; }
    void LayeredBottomMicrofacetType(MicrofacetTypeEnum type);
    const FloatSource& LayeredBottomRoughness() const { return mBottomRoughness; }
    void LayeredBottomRoughness(const FloatSource& roughness);
    const FloatSource& LayeredBottomAnisotropy() const { return mBottomAnisotropy; }
    void LayeredBottomAnisotropy(const FloatSource& anisotropy);
    const FloatSource& LayeredBottomRotation() const { return mBottomRotation; }
    void LayeredBottomRotation(const FloatSource& rotation);
    const BumpMap* LayeredBottomBumpMap() const { return mBottomBumpMap.get(); }
    /// Takes ownership, null included, and deletes the map held before unless it is the same.
    void LayeredBottomBumpMap(BumpMap* bump);
    bool LayeredBumpIsNormal() const { return mBottomBumpIsNormal; }
    void LayeredBumpIsNormal(bool isNormal);
    /// @}

    /// @name Transparent
    /// @{
    const FloatSource& TransparentIndexOfRefraction() const { return mIndexOfRefraction; }
    /// A literal above 0 and at most 2.5.
    void TransparentIndexOfRefraction(const FloatSource& index);
    const ColorSource& TransparentAbsorptionColor() const { return mAbsorptionColor; }
    void TransparentAbsorptionColor(const ColorSource& color);
    /// Kept and copied; nothing draws with it.
    const FloatSource& TransparentAbsorptionDistance() const { return mAbsorptionDistance; }
    /// A literal above 0.
    void TransparentAbsorptionDistance(const FloatSource& distance);
    /// @}

    /// @name Glazing
    /// @{
    const ColorSource& GlazingReflectance() const { return mGlazingReflectance; }
    void GlazingReflectance(const ColorSource& reflectance);
    const ColorSource& GlazingTransmissionColor() const { return mTransmissionColor; }
    void GlazingTransmissionColor(const ColorSource& color);
    const FloatSource& GlazingTransmissionRoughness() const { return mTransmissionRoughness; }
    void GlazingTransmissionRoughness(const FloatSource& roughness);
    /// An instance value only: the material stays clean.
    bool GlazingBackfaceCulling() const { return mBackfaceCulling; }
    void GlazingBackfaceCulling(bool on) { mBackfaceCulling = on; }
    /// @}

    /// Makes the material the sub-material of a tiling, with rounded corners and randomness as given.
    void TilingSubMaterial(bool tiled, bool roundCorner, bool random);
    bool IsTiled() const { return mTiled; }

    /// On a device that has no texts for the tiling fragments a tiled material converts as an untiled one,
    /// with one warning at the first such conversion (and again after a conversion that kept the tiling).
    EffectInstance* ToEffectInstance(AVirtualDevice& device) override;

private:
    friend struct MarvaneMaterialAccess;

    void UpdateComputeFlags() override;
    UString* CreateKey() override;
    bool CreateGraphs(MarvaneGraphSlots& slots, UString* key) override;
    EffectInstance* NewInstance(IRenderEffect& effect) override;
    /// The material's values, by the names of its graphs' parameters; names that `parameters` lacks write
    /// nothing. The compute flags are those of the last key.
    void WriteValues(const AParameterSet& parameters, ParameterValues& values) const;

    /// The tiling fragments: the new base normal goes back through `baseNormal`, the tile's texture
    /// coordinates through `uv`; answers the anti-alias fragment that the colour passes through.
    AFragment* CreateTiling(AFragment*& baseNormal, OutParameter*& uv) const;
    OutParameter* CreateEnvironmentOpaque(OutParameter* diffuse, OutParameter* reflectance,
                                          OutParameter* albedo, OutParameter* nDotV,
                                          OutParameter* alpha) const;
    OutParameter* CreateEnvironmentMetal(OutParameter* reflectance, OutParameter* albedo, OutParameter* nDotV,
                                         OutParameter* alpha) const;
    OutParameter* CreateEnvironmentLayered(OutParameter* diffuse, OutParameter* topReflectance,
                                           OutParameter* bottomReflectance, OutParameter* albedo,
                                           OutParameter* nDotV, OutParameter* bottomAlpha,
                                           OutParameter* fraction) const;
    OutParameter* CreateEnvironmentTransparent(OutParameter* albedo, OutParameter* nDotV,
                                               OutParameter* transmissionFresnel, OutParameter* illuminance,
                                               OutParameter* absorption) const;
    OutParameter* CreateEnvironmentGlazing(OutParameter* reflectance, OutParameter* albedo,
                                           OutParameter* nDotV, OutParameter* alpha,
                                           OutParameter* transmissionFresnel, OutParameter* transmission,
                                           OutParameter* illuminance) const;

    bool mBumpMapInUse = false;
    bool mBottomBumpMapInUse = false;
    bool mCutoutInUse = false;
    bool mTranslucencyInUse = false;
    bool mEmissionInUse = false;
    MaterialTypeEnum mType = Opaque;
    ColorSource mOpaqueDiffuse;
    FloatSource mOpaqueReflectance;
    float mTranslucentDepth = 0;
    ColorSource mTranslucentWeight;
    float mEmissiveLuminance = 0;
    ColorSource mEmissiveWeight;
    ColorSource mMetalReflectance;
    FloatSource mTopReflectance;
    ColorSource mTopDiffuse;
    FloatSource mFraction;
    ColorSource mBottomReflectance;
    MicrofacetTypeEnum mBottomMicrofacetType = GGX;
    FloatSource mBottomRoughness;
    FloatSource mBottomAnisotropy;
    FloatSource mBottomRotation;
    std::unique_ptr<BumpMap> mBottomBumpMap;
    bool mBottomBumpIsNormal = false;
    FloatSource mIndexOfRefraction;
    ColorSource mAbsorptionColor;
    FloatSource mAbsorptionDistance;
    ColorSource mGlazingReflectance;
    ColorSource mTransmissionColor;
    FloatSource mTransmissionRoughness;
    bool mBackfaceCulling = false;
    bool mTiled = false;
    bool mRoundCorner = false;
    bool mRandom = false;
    /// Set for a conversion on a device without the tiling fragments' texts: key and graphs leave it out.
    bool mTilingLeftOut = false;
    bool mAlphaTest = true; ///< The graph always ends with the alpha test.
};

} // namespace Vyr::Devices
