// The wood material's settings: their ranges and defaults, the profiles and their conversion into the band
// vectors of the noise fragments, copies, the compute flags and the fragments that its graph needs.

#include "vyr/materials/MarvaneWoodMaterial.h"

#include "materials/FiniteValues.h"
#include "vyr/materials/MarvaneFragments.h"
#include "vyr/materials/MarvaneNames.h"
#include "vyr/materials/WoodFragments.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/ObjModel.h"

#include <algorithm>
#include <mutex>

namespace Vyr::Devices {

const float MarvaneWoodMaterial::mSurfaceReflect = 0.04f;
bool MarvaneWoodMaterial::mBumpEnabled = true;
bool MarvaneWoodMaterial::mAntialiasingEnabled = true;

namespace {

constexpr float kPi = 3.1415927f;

bool InUnit(float value) {
    return value >= 0.0f && value <= 1.0f;
}

bool IsUnitColor(const vec3<float>& color) {
    return InUnit(color.x) && InUnit(color.y) && InUnit(color.z);
}

/// Registers the wood's own fragments and the Marvane ones before them, each family once.
void RegisterWoodFragments() {
    static std::mutex registering;
    const std::lock_guard lock(registering);
    CreateMarvaneFragments(EMarvaneFragments::Wood);
    ClassFactory& factory = ObjModel::Factory();
    const MarvaneNameTable& n = MarvaneNames();
    if (!factory.Contains(n.Perlin_MultibandInoise)) {
        CreateMultibandNoiseShaderFragments();
    }
    if (!factory.Contains(n.GetXYLength)) {
        CreateWoodShaderFragments();
    }
}

} // namespace

MarvaneWoodMaterial::MarvaneWoodMaterial() {
    MarvaneWoodMaterial::Reset();
    InitializeMarvaneMaterialNames();
    RegisterWoodFragments();
}

MarvaneWoodMaterial::MarvaneWoodMaterial(const MarvaneWoodMaterial& other)
    : MarvaneMaterialBase(other), NetObjectCountImpl<MarvaneWoodMaterial>(other) {
    *this = other;
}

MarvaneWoodMaterial& MarvaneWoodMaterial::operator=(const MarvaneWoodMaterial& other) {
    if (this == &other) {
        return *this;
    }
    MarvaneMaterialBase::operator=(other);
    mBumpMapInUse = other.mBumpMapInUse;
    mCutoutInUse = other.mCutoutInUse;
    mPoreBumpInUse = other.mPoreBumpInUse;
    mLatewoodBumpInUse = other.mLatewoodBumpInUse;
    mRingThickness = other.mRingThickness;
    mLatewoodRatio = other.mLatewoodRatio;
    mEarlywoodSharpness = other.mEarlywoodSharpness;
    mLatewoodSharpness = other.mLatewoodSharpness;
    mEarlywoodColor = other.mEarlywoodColor;
    mLatewoodColorPower = other.mLatewoodColorPower;
    mSecondaryHighlightColorPower = other.mSecondaryHighlightColorPower;
    mUseManualLatewoodColor = other.mUseManualLatewoodColor;
    mLatewoodColor = other.mLatewoodColor;
    mPoreMode = other.mPoreMode;
    mPoreCellSize = other.mPoreCellSize;
    mPoreRadius = other.mPoreRadius;
    mPoreColorPower = other.mPoreColorPower;
    mPoreDepth = other.mPoreDepth;
    mRaysEnabled = other.mRaysEnabled;
    mRayColorPower = other.mRayColorPower;
    mRaySegmentLength = other.mRaySegmentLength;
    mRayNumSlices = other.mRayNumSlices;
    mRayEllipseRadius = other.mRayEllipseRadius;
    mRayEllipseRadiusRatio = other.mRayEllipseRadiusRatio;
    mFiberRoughness = other.mFiberRoughness;
    mDiffuseWeight = other.mDiffuseWeight;
    mLatewoodBumpEnabled = other.mLatewoodBumpEnabled;
    mLatewoodBumpDepth = other.mLatewoodBumpDepth;
    mGrooveRoughnessEnabled = other.mGrooveRoughnessEnabled;
    mGrooveRoughness = other.mGrooveRoughness;
    mFiberNoiseProfile = other.mFiberNoiseProfile;
    mFiberNoiseScale = other.mFiberNoiseScale;
    mFiberCosineProfile = other.mFiberCosineProfile;
    mCurlyDistortionEnabled = other.mCurlyDistortionEnabled;
    mCurlyDistortionScale = other.mCurlyDistortionScale;
    mCurlyDistortionPattern = other.mCurlyDistortionPattern;
    mRingNoiseProfile = other.mRingNoiseProfile;
    mDiffuseNoiseProfile = other.mDiffuseNoiseProfile;
    mDiffuseNoiseScale = other.mDiffuseNoiseScale;
    mSecondaryHighlightNoiseProfile = other.mSecondaryHighlightNoiseProfile;
    mSecondaryHighlightNoiseScale = other.mSecondaryHighlightNoiseScale;
    mEarlywoodColorNoiseProfile = other.mEarlywoodColorNoiseProfile;
    mLatewoodColorNoiseProfile = other.mLatewoodColorNoiseProfile;
    mAlphaTest = other.mAlphaTest;
    mRingFractionsOutput = other.mRingFractionsOutput;
    mFallAndRiseOutput = other.mFallAndRiseOutput;
    mWoodUtilitiesOutput = other.mWoodUtilitiesOutput;
    return *this;
}

MarvaneWoodMaterial::~MarvaneWoodMaterial() = default;

void MarvaneWoodMaterial::Reset() {
    MarvaneMaterialBase::Reset();
    mBumpMapInUse = mCutoutInUse = mPoreBumpInUse = mLatewoodBumpInUse = false;
    mRingThickness = 1.0f;
    mLatewoodRatio = 0.4f;
    mEarlywoodSharpness = 1.0f;
    mLatewoodSharpness = 1.0f;
    mEarlywoodColor = {0.5f, 0.3f, 0.01f};
    mLatewoodColorPower = 1.5f;
    mSecondaryHighlightColorPower = 0.3f;
    mUseManualLatewoodColor = false;
    mLatewoodColor = {0.5f, 0.3f, 0.01f};
    mPoreMode = PoreModeAll;
    mPoreCellSize = 0.2f;
    mPoreRadius = 0.05f;
    mPoreColorPower = 1.5f;
    mPoreDepth = 0.05f;
    mRaysEnabled = false;
    mRayColorPower = 1.25f;
    mRaySegmentLength = 5.0f;
    mRayNumSlices = 30;
    mRayEllipseRadius = 0.5f;
    mRayEllipseRadiusRatio = 10.0f;
    mFiberRoughness = 0.05f;
    mDiffuseWeight = 0.85f;
    mLatewoodBumpEnabled = false;
    mLatewoodBumpDepth = 0.02f;
    mGrooveRoughnessEnabled = false;
    mGrooveRoughness = 0.5f;
    // Emptied profiles keep their floats: only the count says what they hold.
    for (Profile* profile :
         {&mFiberNoiseProfile, &mFiberCosineProfile, &mRingNoiseProfile, &mDiffuseNoiseProfile,
          &mSecondaryHighlightNoiseProfile, &mEarlywoodColorNoiseProfile, &mLatewoodColorNoiseProfile}) {
        profile->count = 0;
    }
    mFiberNoiseScale = 0.1f;
    mCurlyDistortionEnabled = false;
    mCurlyDistortionScale = 0.25f;
    mCurlyDistortionPattern = nullptr;
    mDiffuseNoiseScale = 0.1f;
    mSecondaryHighlightNoiseScale = 0.1f;
    mAlphaTest = false;
}

void MarvaneWoodMaterial::UpdateComputeFlags() {
    mBumpMapInUse = SurfaceBumpMap() != nullptr;
    const FloatSource& cutout = SurfaceCutout();
    mCutoutInUse = cutout.Source() != FloatSource::SourceLiteral || cutout.Literal() < 1.0f;
    mPoreBumpInUse = mBumpEnabled && mPoreMode != PoreModeNone && mPoreDepth > 0.0f;
    mLatewoodBumpInUse = mBumpEnabled && mLatewoodBumpEnabled && mLatewoodBumpDepth > 0.0f;
    ClearDirty();
}

// ---- profiles ---------------------------------------------------------------------------------------------

void MarvaneWoodMaterial::CopyProfile(unsigned count, const float* source, unsigned& targetCount,
                                      float* target) {
    targetCount = std::min(count, MAX_PROFILE_BAND_COUNT);
    std::copy_n(source, 2 * targetCount, target);
}

void MarvaneWoodMaterial::SetProfile(Profile& profile, unsigned count, const float* values) {
    if (!values && count != 0) {
        return;
    }
    unsigned kept = 0;
    CopyProfile(count, values, kept, profile.values);
    profile.count = kept;
    MarkDirty();
}

// Gives 1 / (2 pi period), the frequency that the cosine distortion multiplies the trunk coordinate by;
// stored materials are tuned to it.
void MarvaneWoodMaterial::ConvertCosProfileToFrequenciesAndWeights(const float* profile, unsigned count,
                                                                   vec4<float>& frequencies,
                                                                   vec4<float>& weights) {
    const unsigned n = std::min(count, MAX_PROFILE_BAND_COUNT);
    for (unsigned i = 0; i < n; ++i) {
        frequencies[i] = 1.0f / ((profile[2 * i] + profile[2 * i]) * kPi);
        weights[i] = profile[2 * i + 1];
    }
}

void MarvaneWoodMaterial::ConvertPerlinProfileToFrequenciesAndWeights(const float* profile, unsigned count,
                                                                      vec4<float>& frequencies,
                                                                      vec4<float>& weights) {
    const unsigned n = std::min(count, MAX_PROFILE_BAND_COUNT);
    for (unsigned i = 0; i < n; ++i) {
        frequencies[i] = 1.0f / profile[2 * i];
        weights[i] = profile[2 * i + 1];
    }
}

void MarvaneWoodMaterial::FiberNoiseProfile(unsigned count, const float* values) {
    SetProfile(mFiberNoiseProfile, count, values);
}

void MarvaneWoodMaterial::FiberCosineProfile(unsigned count, const float* values) {
    SetProfile(mFiberCosineProfile, count, values);
}

void MarvaneWoodMaterial::RingNoiseProfile(unsigned count, const float* values) {
    SetProfile(mRingNoiseProfile, count, values);
}

void MarvaneWoodMaterial::DiffuseNoiseProfile(unsigned count, const float* values) {
    SetProfile(mDiffuseNoiseProfile, count, values);
}

void MarvaneWoodMaterial::SecondaryHighlightNoiseProfile(unsigned count, const float* values) {
    SetProfile(mSecondaryHighlightNoiseProfile, count, values);
}

void MarvaneWoodMaterial::EarlywoodColorNoiseProfile(unsigned count, const float* values) {
    SetProfile(mEarlywoodColorNoiseProfile, count, values);
}

void MarvaneWoodMaterial::LatewoodColorNoiseProfile(unsigned count, const float* values) {
    SetProfile(mLatewoodColorNoiseProfile, count, values);
}

// ---- settings ---------------------------------------------------------------------------------------------
// Every test is an ordered comparison, so that a NaN is refused.

void MarvaneWoodMaterial::RingThickness(float thickness) {
    if (!AcceptsFinite(L"RingThickness", thickness)) {
        return;
    }
    Accept(mRingThickness, thickness, thickness > 0.0f);
}

void MarvaneWoodMaterial::LatewoodRatio(float ratio) {
    if (!AcceptsFinite(L"LatewoodRatio", ratio)) {
        return;
    }
    Accept(mLatewoodRatio, ratio, InUnit(ratio));
}

void MarvaneWoodMaterial::EarlywoodSharpness(float sharpness) {
    if (!AcceptsFinite(L"EarlywoodSharpness", sharpness)) {
        return;
    }
    Accept(mEarlywoodSharpness, sharpness, InUnit(sharpness));
}

void MarvaneWoodMaterial::LatewoodSharpness(float sharpness) {
    if (!AcceptsFinite(L"LatewoodSharpness", sharpness)) {
        return;
    }
    Accept(mLatewoodSharpness, sharpness, InUnit(sharpness));
}

void MarvaneWoodMaterial::EarlywoodColor(const vec3<float>& color) {
    if (!AcceptsFinite(L"EarlywoodColor", color)) {
        return;
    }
    // Colours travel as instance values: the graph stays as it is.
    if (IsUnitColor(color)) {
        mEarlywoodColor = color;
    }
}

void MarvaneWoodMaterial::LatewoodColorPower(float power) {
    if (!AcceptsFinite(L"LatewoodColorPower", power)) {
        return;
    }
    Accept(mLatewoodColorPower, power, power >= 0.0f);
}

void MarvaneWoodMaterial::SecondaryHighlightColorPower(float power) {
    if (!AcceptsFinite(L"SecondaryHighlightColorPower", power)) {
        return;
    }
    Accept(mSecondaryHighlightColorPower, power, InUnit(power));
}

void MarvaneWoodMaterial::UseManualLatewoodColor(bool on) {
    Accept(mUseManualLatewoodColor, on, true);
}

void MarvaneWoodMaterial::LatewoodColor(const vec3<float>& color) {
    if (!AcceptsFinite(L"LatewoodColor", color)) {
        return;
    }
    if (IsUnitColor(color)) {
        mLatewoodColor = color;
    }
}

void MarvaneWoodMaterial::PoreMode(PoreModeEnum mode) {
    Accept(mPoreMode, mode, true);
}

void MarvaneWoodMaterial::PoreCellSize(float size) {
    if (!AcceptsFinite(L"PoreCellSize", size)) {
        return;
    }
    Accept(mPoreCellSize, size, size > 0.0f);
}

void MarvaneWoodMaterial::PoreRadius(float radius) {
    if (!AcceptsFinite(L"PoreRadius", radius)) {
        return;
    }
    Accept(mPoreRadius, radius, radius > 0.0f);
}

void MarvaneWoodMaterial::PoreColorPower(float power) {
    if (!AcceptsFinite(L"PoreColorPower", power)) {
        return;
    }
    Accept(mPoreColorPower, power, power >= 0.0f);
}

void MarvaneWoodMaterial::PoreDepth(float depth) {
    if (!AcceptsFinite(L"PoreDepth", depth)) {
        return;
    }
    Accept(mPoreDepth, depth, depth >= 0.0f);
}

void MarvaneWoodMaterial::RaysEnabled(bool on) {
    Accept(mRaysEnabled, on, true);
}

void MarvaneWoodMaterial::RayColorPower(float power) {
    if (!AcceptsFinite(L"RayColorPower", power)) {
        return;
    }
    Accept(mRayColorPower, power, power >= 0.0f);
}

void MarvaneWoodMaterial::RaySegmentLength(float length) {
    if (!AcceptsFinite(L"RaySegmentLength", length)) {
        return;
    }
    Accept(mRaySegmentLength, length, length > 0.0f);
}

void MarvaneWoodMaterial::RayNumSlices(unsigned slices) {
    Accept(mRayNumSlices, slices, slices != 0);
}

void MarvaneWoodMaterial::RayEllipseRadius(float radius) {
    if (!AcceptsFinite(L"RayEllipseRadius", radius)) {
        return;
    }
    Accept(mRayEllipseRadius, radius, radius > 0.0f);
}

void MarvaneWoodMaterial::RayEllipseRadiusRatio(float ratio) {
    if (!AcceptsFinite(L"RayEllipseRadiusRatio", ratio)) {
        return;
    }
    Accept(mRayEllipseRadiusRatio, ratio, ratio >= 1.0f);
}

void MarvaneWoodMaterial::FiberRoughness(float roughness) {
    if (!AcceptsFinite(L"FiberRoughness", roughness)) {
        return;
    }
    Accept(mFiberRoughness, roughness, InUnit(roughness));
}

void MarvaneWoodMaterial::DiffuseWeight(float weight) {
    if (!AcceptsFinite(L"DiffuseWeight", weight)) {
        return;
    }
    Accept(mDiffuseWeight, weight, InUnit(weight));
}

void MarvaneWoodMaterial::LatewoodBumpEnabled(bool on) {
    Accept(mLatewoodBumpEnabled, on, true);
}

void MarvaneWoodMaterial::LatewoodBumpDepth(float depth) {
    if (!AcceptsFinite(L"LatewoodBumpDepth", depth)) {
        return;
    }
    Accept(mLatewoodBumpDepth, depth, depth >= 0.0f);
}

void MarvaneWoodMaterial::GrooveRoughnessEnabled(bool on) {
    Accept(mGrooveRoughnessEnabled, on, true);
}

void MarvaneWoodMaterial::GrooveRoughness(float roughness) {
    if (!AcceptsFinite(L"GrooveRoughness", roughness)) {
        return;
    }
    Accept(mGrooveRoughness, roughness, roughness > 0.0f);
}

void MarvaneWoodMaterial::FiberNoiseScale(float scale) {
    if (!AcceptsFinite(L"FiberNoiseScale", scale)) {
        return;
    }
    Accept(mFiberNoiseScale, scale, InUnit(scale));
}

void MarvaneWoodMaterial::CurlyDistortionEnabled(bool on) {
    Accept(mCurlyDistortionEnabled, on, true);
}

void MarvaneWoodMaterial::CurlyDistortionScale(float scale) {
    if (!AcceptsFinite(L"CurlyDistortionScale", scale)) {
        return;
    }
    Accept(mCurlyDistortionScale, scale, scale >= 0.0f);
}

void MarvaneWoodMaterial::CurlyDistortionPattern(TextureInstance* pattern) {
    Accept(mCurlyDistortionPattern, pattern, true);
}

void MarvaneWoodMaterial::DiffuseNoiseScale(float scale) {
    if (!AcceptsFinite(L"DiffuseNoiseScale", scale)) {
        return;
    }
    Accept(mDiffuseNoiseScale, scale, InUnit(scale));
}

void MarvaneWoodMaterial::SecondaryHighlightNoiseScale(float scale) {
    if (!AcceptsFinite(L"SecondaryHighlightNoiseScale", scale)) {
        return;
    }
    Accept(mSecondaryHighlightNoiseScale, scale, InUnit(scale));
}

} // namespace Vyr::Devices
