#pragma once

// The procedural wood of the Marvane family: yearly rings of earlywood and latewood, noise on the rings and
// colours, fibres, pores, medullary rays, a curly figure and a relief, all computed in the pixel shader.

#include "vyr/materials/MarvaneMaterial.h"

#include <cstdint>

namespace Vyr::Devices {

/// A wood surface that a host describes with its settings and turns into an effect instance with
/// `ToEffectInstance`. The figure lies in a wood space whose z axis is the trunk axis: the procedural
/// texture coordinates of the mesh.
///
/// Setters refuse a value out of their range with a warning, leaving the material as it was. The two colours
/// are instance values only and leave the material clean; every other accepted setting marks it dirty. One
/// thread at a time uses a material.
class VYR_DEVICES_API MarvaneWoodMaterial : public MarvaneMaterialBase,
                                            public NetObjectCountImpl<MarvaneWoodMaterial> {
public:
    /// Passed to the shader as the pore type.
    enum PoreModeEnum : std::int32_t {
        PoreModeNone = 0,
        PoreModeEarlywood = 1, ///< Weighted by the earlywood ratio.
        PoreModeLatewood = 2,  ///< Weighted by one minus the earlywood ratio.
        PoreModeAll = 3,
    };

    /// The most bands that a profile keeps.
    static constexpr unsigned MAX_PROFILE_BAND_COUNT = 4;
    /// The reflectance at normal incidence of every wood surface.
    static const float mSurfaceReflect;

    /// Up to four bands, each a scale value (a period) and a weight; only the first `count` pairs mean
    /// anything.
    struct Profile {
        std::uint32_t count = 0;
        float values[2 * MAX_PROFILE_BAND_COUNT] = {};
    };

    /// The defaults; registers the fragments of the wood graph that the class factory lacks.
    MarvaneWoodMaterial();
    /// The curly pattern is shared, not copied; the bump map is copied.
    MarvaneWoodMaterial(const MarvaneWoodMaterial& other);
    MarvaneWoodMaterial& operator=(const MarvaneWoodMaterial& other);
    ~MarvaneWoodMaterial() override;

    void Reset() override;

    /// @name Process-wide switches, read the next time a material updates its flags or builds its graph
    /// @{
    /// Off, no wood computes a pore bump or a latewood bump.
    static bool BumpEnabled() { return mBumpEnabled; }
    static void BumpEnabled(bool on) { mBumpEnabled = on; }
    /// Anti-aliased rings and bump depths that fade below a pixel.
    static bool AntialiasingEnabled() { return mAntialiasingEnabled; }
    static void AntialiasingEnabled(bool on) { mAntialiasingEnabled = on; }
    /// @}

    /// @name Compute flags, as the last conversion left them
    /// @{
    bool BumpMapInUse() const { return mBumpMapInUse; }
    bool CutoutInUse() const { return mCutoutInUse; }
    bool PoreBumpInUse() const { return mPoreBumpInUse; }
    bool LatewoodBumpInUse() const { return mLatewoodBumpInUse; }
    /// @}

    /// @name Rings
    /// @{
    float RingThickness() const { return mRingThickness; }
    /// Above 0: the radial width of one yearly ring.
    void RingThickness(float thickness);
    float LatewoodRatio() const { return mLatewoodRatio; }
    /// In [0, 1]: the fraction of each ring that is latewood.
    void LatewoodRatio(float ratio);
    float EarlywoodSharpness() const { return mEarlywoodSharpness; }
    /// In [0, 1]: the share of the earlywood that keeps its full value before the transition.
    void EarlywoodSharpness(float sharpness);
    float LatewoodSharpness() const { return mLatewoodSharpness; }
    void LatewoodSharpness(float sharpness);
    /// @}

    /// @name Colours
    /// @{
    const vec3<float>& EarlywoodColor() const { return mEarlywoodColor; }
    /// Each component in [0, 1], or the whole colour is refused. Leaves the material clean.
    void EarlywoodColor(const vec3<float>& color);
    float LatewoodColorPower() const { return mLatewoodColorPower; }
    /// At least 0: without a manual latewood colour, the latewood is the earlywood colour to this power.
    void LatewoodColorPower(float power);
    /// Kept and copied; nothing draws with it.
    float SecondaryHighlightColorPower() const { return mSecondaryHighlightColorPower; }
    void SecondaryHighlightColorPower(float power);
    bool UseManualLatewoodColor() const { return mUseManualLatewoodColor; }
    void UseManualLatewoodColor(bool on);
    const vec3<float>& LatewoodColor() const { return mLatewoodColor; }
    /// Each component in [0, 1], or the whole colour is refused. Leaves the material clean.
    void LatewoodColor(const vec3<float>& color);
    /// @}

    /// @name Pores, one per square cell
    /// @{
    PoreModeEnum PoreMode() const { return mPoreMode; }
    void PoreMode(PoreModeEnum mode);
    float PoreCellSize() const { return mPoreCellSize; }
    /// Above 0.
    void PoreCellSize(float size);
    float PoreRadius() const { return mPoreRadius; }
    /// Above 0.
    void PoreRadius(float radius);
    float PoreColorPower() const { return mPoreColorPower; }
    /// At least 0: the exponent on the colour at full pore weight.
    void PoreColorPower(float power);
    float PoreDepth() const { return mPoreDepth; }
    /// At least 0: how deep a pore lies in the relief.
    void PoreDepth(float depth);
    /// @}

    /// @name Medullary rays, at most one per segment along the trunk and angular slice around it
    /// @{
    bool RaysEnabled() const { return mRaysEnabled; }
    void RaysEnabled(bool on);
    float RayColorPower() const { return mRayColorPower; }
    /// At least 0.
    void RayColorPower(float power);
    float RaySegmentLength() const { return mRaySegmentLength; }
    /// Above 0.
    void RaySegmentLength(float length);
    unsigned RayNumSlices() const { return mRayNumSlices; }
    /// Not 0.
    void RayNumSlices(unsigned slices);
    float RayEllipseRadius() const { return mRayEllipseRadius; }
    /// Above 0: the radius of a ray's cross-section.
    void RayEllipseRadius(float radius);
    float RayEllipseRadiusRatio() const { return mRayEllipseRadiusRatio; }
    /// At least 1: the elongation of a ray along the trunk.
    void RayEllipseRadiusRatio(float ratio);
    /// @}

    /// @name Surface
    /// @{
    /// Kept and copied; nothing draws with them.
    float FiberRoughness() const { return mFiberRoughness; }
    void FiberRoughness(float roughness);
    float DiffuseWeight() const { return mDiffuseWeight; }
    void DiffuseWeight(float weight);
    bool LatewoodBumpEnabled() const { return mLatewoodBumpEnabled; }
    void LatewoodBumpEnabled(bool on);
    float LatewoodBumpDepth() const { return mLatewoodBumpDepth; }
    /// At least 0: how much lower the latewood lies in the relief.
    void LatewoodBumpDepth(float depth);
    bool GrooveRoughnessEnabled() const { return mGrooveRoughnessEnabled; }
    void GrooveRoughnessEnabled(bool on);
    float GrooveRoughness() const { return mGrooveRoughness; }
    /// Above 0: the roughness where the wood is earlywood, when enabled.
    void GrooveRoughness(float roughness);
    /// @}

    /// @name Noise and distortion
    /// Each profile setter takes `count` pairs of a band's period and weight, and keeps at most four. A null
    /// `values` with a count above 0 changes nothing; a count of 0 empties the profile.
    /// @{
    const Profile& FiberNoiseProfile() const { return mFiberNoiseProfile; }
    void FiberNoiseProfile(unsigned count, const float* values);
    float FiberNoiseScale() const { return mFiberNoiseScale; }
    /// In [0, 1]: the scale of the trunk axis under the fibre noise.
    void FiberNoiseScale(float scale);
    const Profile& FiberCosineProfile() const { return mFiberCosineProfile; }
    void FiberCosineProfile(unsigned count, const float* values);
    bool CurlyDistortionEnabled() const { return mCurlyDistortionEnabled; }
    /// Used only with a pattern.
    void CurlyDistortionEnabled(bool on);
    float CurlyDistortionScale() const { return mCurlyDistortionScale; }
    /// At least 0.
    void CurlyDistortionScale(float scale);
    TextureInstance* CurlyDistortionPattern() const { return mCurlyDistortionPattern; }
    /// Not owned: no reference is taken, and copies share it. The host keeps it alive while the material
    /// makes instances.
    void CurlyDistortionPattern(TextureInstance* pattern);
    const Profile& RingNoiseProfile() const { return mRingNoiseProfile; }
    void RingNoiseProfile(unsigned count, const float* values);
    const Profile& DiffuseNoiseProfile() const { return mDiffuseNoiseProfile; }
    void DiffuseNoiseProfile(unsigned count, const float* values);
    float DiffuseNoiseScale() const { return mDiffuseNoiseScale; }
    /// In [0, 1].
    void DiffuseNoiseScale(float scale);
    /// Kept and copied; nothing draws with them.
    const Profile& SecondaryHighlightNoiseProfile() const { return mSecondaryHighlightNoiseProfile; }
    void SecondaryHighlightNoiseProfile(unsigned count, const float* values);
    float SecondaryHighlightNoiseScale() const { return mSecondaryHighlightNoiseScale; }
    void SecondaryHighlightNoiseScale(float scale);
    const Profile& EarlywoodColorNoiseProfile() const { return mEarlywoodColorNoiseProfile; }
    void EarlywoodColorNoiseProfile(unsigned count, const float* values);
    const Profile& LatewoodColorNoiseProfile() const { return mLatewoodColorNoiseProfile; }
    void LatewoodColorNoiseProfile(unsigned count, const float* values);
    /// @}

    /// Whether the graph ends with the alpha test; off after `Reset`, and no setting turns it on.
    bool AlphaTest() const { return mAlphaTest; }

private:
    friend struct MarvaneWoodMaterialAccess;

    void UpdateComputeFlags() override;
    UString* CreateKey() override;
    bool CreateGraphs(MarvaneGraphSlots& slots, UString* key) override;
    EffectInstance* NewInstance(IRenderEffect& effect) override;
    /// The material's values, by the names of its graph's parameters; names that `parameters` lacks write
    /// nothing. The noise textures are those of `device`, when given. The compute flags are those of the
    /// last key.
    void WriteValues(const AParameterSet& parameters, ParameterValues& values, AVirtualDevice* device) const;

    /// Clamps the count to four and copies that many pairs; the floats after them keep their contents.
    static void CopyProfile(unsigned count, const float* source, unsigned& targetCount, float* target);
    /// Frequency 1 / (2 pi period) for each band, and the weight; the other components stay.
    static void ConvertCosProfileToFrequenciesAndWeights(const float* profile, unsigned count,
                                                         vec4<float>& frequencies, vec4<float>& weights);
    /// Frequency 1 / period for each band, and the weight; the other components stay.
    static void ConvertPerlinProfileToFrequenciesAndWeights(const float* profile, unsigned count,
                                                            vec4<float>& frequencies, vec4<float>& weights);
    void SetProfile(Profile& profile, unsigned count, const float* values);

    /// @name Graph builders
    /// Each answers the output that it ends with.
    /// @{
    void InitializeSharedGraphs();
    OutParameter* CreateRingFractions() const;
    OutParameter* CreateFallAndRise(OutParameter* ringFractions) const;
    /// The position through the distortions that are on; `position` itself, null included, when none is.
    OutParameter* CreateDistortPostion(OutParameter* position) const;
    OutParameter* CreateRadiusLength(OutParameter* position) const;
    OutParameter* CreateInverseUnitExtent(OutParameter* point) const;
    OutParameter* CreateEarlyWoodRatio(OutParameter* radiusLength, OutParameter* inverseUnitExtent) const;
    /// The wood's diffuse colour; `roughness` becomes the wood's roughness.
    OutParameter* CreateWoodDiffAndRoughness(OutParameter*& roughness) const;
    OutParameter* CreateHeightVariation(OutParameter* offsetPosition) const;
    /// The relief's normal, tangent and bitangent; all stay null without a pore or latewood bump.
    void CreateWoodBump(OutParameter*& normal, OutParameter*& tangent, OutParameter*& bitangent) const;
    OutParameter* CreateEnvironmentWood(OutParameter* diffuse, OutParameter* reflectance,
                                        OutParameter* albedo, OutParameter* nDotV, OutParameter* alpha) const;
    /// @}

    static bool mBumpEnabled;
    static bool mAntialiasingEnabled;

    bool mBumpMapInUse = false;
    bool mCutoutInUse = false;
    bool mPoreBumpInUse = false;
    bool mLatewoodBumpInUse = false;
    float mRingThickness = 1.0f;
    float mLatewoodRatio = 0.4f;
    float mEarlywoodSharpness = 1.0f;
    float mLatewoodSharpness = 1.0f;
    vec3<float> mEarlywoodColor{0.5f, 0.3f, 0.01f};
    float mLatewoodColorPower = 1.5f;
    float mSecondaryHighlightColorPower = 0.3f;
    bool mUseManualLatewoodColor = false;
    vec3<float> mLatewoodColor{0.5f, 0.3f, 0.01f};
    PoreModeEnum mPoreMode = PoreModeAll;
    float mPoreCellSize = 0.2f;
    float mPoreRadius = 0.05f;
    float mPoreColorPower = 1.5f;
    float mPoreDepth = 0.05f;
    bool mRaysEnabled = false;
    float mRayColorPower = 1.25f;
    float mRaySegmentLength = 5.0f;
    unsigned mRayNumSlices = 30;
    float mRayEllipseRadius = 0.5f;
    float mRayEllipseRadiusRatio = 10.0f;
    float mFiberRoughness = 0.05f;
    float mDiffuseWeight = 0.85f;
    bool mLatewoodBumpEnabled = false;
    float mLatewoodBumpDepth = 0.02f;
    bool mGrooveRoughnessEnabled = false;
    float mGrooveRoughness = 0.5f;
    Profile mFiberNoiseProfile;
    float mFiberNoiseScale = 0.1f;
    Profile mFiberCosineProfile;
    bool mCurlyDistortionEnabled = false;
    float mCurlyDistortionScale = 0.25f;
    TextureInstance* mCurlyDistortionPattern = nullptr;
    Profile mRingNoiseProfile;
    Profile mDiffuseNoiseProfile;
    float mDiffuseNoiseScale = 0.1f;
    Profile mSecondaryHighlightNoiseProfile;
    float mSecondaryHighlightNoiseScale = 0.1f;
    Profile mEarlywoodColorNoiseProfile;
    Profile mLatewoodColorNoiseProfile;
    bool mAlphaTest = false;
    // Scratch of one graph build: the sub-results that the builders share.
    OutParameter* mRingFractionsOutput = nullptr;
    OutParameter* mFallAndRiseOutput = nullptr;
    OutParameter* mWoodUtilitiesOutput = nullptr;
};

} // namespace Vyr::Devices
