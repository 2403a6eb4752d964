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
// Shared by all wood materials: while it is false, UpdateComputeFlags reports neither pore nor
// latewood bump for any of them.
bool MarvaneWoodMaterial::mBumpEnabled = true;
bool MarvaneWoodMaterial::mAntialiasingEnabled = true;

namespace {

constexpr float kPi = 3.1415927f;

/// Registers the wood's own fragments and the Marvane ones before them, each family once.
void RegisterWoodFragments() {
    static std::mutex registering;
    // Holding the lock makes the tests and the registration a single step, so two materials built
    // at the same time do not both register a family.
    const std::lock_guard lock(registering);
    CreateMarvaneFragments(EMarvaneFragments::Wood);
    ClassFactory& factory = ObjModel::Factory();
    const MarvaneNameTable& n = MarvaneNames();
    // One name stands for its whole family: if it is present, the rest of the family is taken to
    // be registered as well.
    if (!factory.Contains(n.Perlin_MultibandInoise)) {
        CreateMultibandNoiseShaderFragments();
    }
    if (!factory.Contains(n.GetXYLength)) {
        CreateWoodShaderFragments();
    }
}

} // namespace

MarvaneWoodMaterial::MarvaneWoodMaterial() {
    // The qualified call spells out which Reset runs; a constructor does not reach an override in
    // a derived class.
    MarvaneWoodMaterial::Reset();
    // The names come before the fragments, because RegisterWoodFragments looks up its families
    // through MarvaneNames().
    InitializeMarvaneMaterialNames();
    RegisterWoodFragments();
}

// Leaves the wood's fields to the assignment operator, so that the long list exists once. No
// fragments are registered here, since the constructor that made the first material has already
// done it.
MarvaneWoodMaterial::MarvaneWoodMaterial(const MarvaneWoodMaterial& other)
    : MarvaneMaterialBase(other), NetObjectCountImpl<MarvaneWoodMaterial>(other) {
    *this = other;
}

// A new field has to be added to this list, or both copy construction and assignment lose it
// without notice.
MarvaneWoodMaterial& MarvaneWoodMaterial::operator=(const MarvaneWoodMaterial& other) {
    if (this == &other) {
        return *this;
    }
    MarvaneMaterialBase::operator=(other);
    // The results of UpdateComputeFlags are copied as well, so they agree with the copied settings
    // without being computed again.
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
    // A profile is copied whole, its count together with its band values.
    mFiberNoiseProfile = other.mFiberNoiseProfile;
    mFiberNoiseScale = other.mFiberNoiseScale;
    mFiberCosineProfile = other.mFiberCosineProfile;
    mCurlyDistortionEnabled = other.mCurlyDistortionEnabled;
    mCurlyDistortionScale = other.mCurlyDistortionScale;
    // The pattern is shared: both materials then refer to the same texture instance.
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

// Writes the fields directly, past the setters and their range tests, so a new default has to lie
// within its setter's range by itself. The three outputs that operator= copies last are not among
// the fields set here.
void MarvaneWoodMaterial::Reset() {
    MarvaneMaterialBase::Reset();
    // Off until UpdateComputeFlags works them out. With the defaults below and mBumpEnabled true,
    // it turns mPoreBumpInUse on, since the pore mode is not PoreModeNone and the depth is 0.05.
    // mLatewoodBumpInUse stays off, because mLatewoodBumpEnabled is false even though its depth is
    // 0.02.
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

// Derives the four in-use flags from the current settings. The setters do not touch these flags,
// so a changed setting shows in them after the next call.
void MarvaneWoodMaterial::UpdateComputeFlags() {
    mBumpMapInUse = SurfaceBumpMap() != nullptr;
    const FloatSource& cutout = SurfaceCutout();
    // A source other than a literal counts at once, since its values are not known here. A literal
    // counts below 1, so 1.0 leaves the cutout off and 0.8 turns it on.
    mCutoutInUse = cutout.Source() != FloatSource::SourceLiteral || cutout.Literal() < 1.0f;
    mPoreBumpInUse = mBumpEnabled && mPoreMode != PoreModeNone && mPoreDepth > 0.0f;
    mLatewoodBumpInUse = mBumpEnabled && mLatewoodBumpEnabled && mLatewoodBumpDepth > 0.0f;
    // Comes last, once the flags agree with the settings.
    ClearDirty();
}

// ---- profiles ---------------------------------------------------------------------------------------------

void MarvaneWoodMaterial::CopyProfile(unsigned count, const float* source, unsigned& targetCount,
                                      float* target) {
    // Bands beyond the limit are dropped without notice.
    targetCount = std::min(count, MAX_PROFILE_BAND_COUNT);
    // A band is a pair of floats, the period and then the weight, so 3 bands copy 6 floats. With a
    // count of 0 nothing is read, which is why SetProfile may pass null in that case.
    std::copy_n(source, 2 * targetCount, target);
}

void MarvaneWoodMaterial::SetProfile(Profile& profile, unsigned count, const float* values) {
    // Null with a non-zero count is refused and the old profile stays. Null with a count of 0 goes
    // through and empties the profile.
    if (!values && count != 0) {
        return;
    }
    unsigned kept = 0;
    CopyProfile(count, values, kept, profile.values);
    // The capped count is stored, not the caller's, so that readers do not run past the bands that
    // were copied.
    profile.count = kept;
    // Marked even when the new bands equal the old ones, as no comparison is made.
    MarkDirty();
}

// Gives 1 / (2 pi period), the frequency that the cosine distortion multiplies the trunk coordinate by;
// stored materials are tuned to it.
void MarvaneWoodMaterial::ConvertCosProfileToFrequenciesAndWeights(const float* profile, unsigned count,
                                                                   vec4<float>& frequencies,
                                                                   vec4<float>& weights) {
    // The results have four components, so MAX_PROFILE_BAND_COUNT must not exceed 4. Components
    // from n on keep what the caller put there, and with a count of 0 nothing is written.
    const unsigned n = std::min(count, MAX_PROFILE_BAND_COUNT);
    for (unsigned i = 0; i < n; ++i) {
        // The sum doubles the period. The bands {2, 0.5} and {4, 0.25} give 1 / (4 pi), about
        // 0.0796, and 1 / (8 pi), about 0.0398, with weights 0.5 and 0.25. A period has to be
        // non-zero.
        frequencies[i] = 1.0f / ((profile[2 * i] + profile[2 * i]) * kPi);
        weights[i] = profile[2 * i + 1];
    }
}

void MarvaneWoodMaterial::ConvertPerlinProfileToFrequenciesAndWeights(const float* profile, unsigned count,
                                                                      vec4<float>& frequencies,
                                                                      vec4<float>& weights) {
    const unsigned n = std::min(count, MAX_PROFILE_BAND_COUNT);
    for (unsigned i = 0; i < n; ++i) {
        // Plain 1 / period, without the 2 pi of the cosine version: the band {8, 0.3} gives
        // frequency 0.125 and weight 0.3. Here too the period has to be non-zero.
        frequencies[i] = 1.0f / profile[2 * i];
        weights[i] = profile[2 * i + 1];
    }
}

// This setter and the six after it share SetProfile. The values hold 2 * count floats, period and
// weight in turn, and are copied, so the caller's array may go away afterwards.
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
    // The third argument carries the verdict of the range test. Settings without a range, such as
    // the switches below, pass true instead.
    Accept(mRingThickness, thickness, AcceptsInRange(L"RingThickness", thickness, kAboveZero));
}

void MarvaneWoodMaterial::LatewoodRatio(float ratio) {
    Accept(mLatewoodRatio, ratio, AcceptsInRange(L"LatewoodRatio", ratio, kUnitRange));
}

void MarvaneWoodMaterial::EarlywoodSharpness(float sharpness) {
    Accept(mEarlywoodSharpness, sharpness, AcceptsInRange(L"EarlywoodSharpness", sharpness, kUnitRange));
}

void MarvaneWoodMaterial::LatewoodSharpness(float sharpness) {
    Accept(mLatewoodSharpness, sharpness, AcceptsInRange(L"LatewoodSharpness", sharpness, kUnitRange));
}

void MarvaneWoodMaterial::EarlywoodColor(const vec3<float>& color) {
    // Colours travel as instance values: the graph stays as it is.
    if (AcceptsInRange(L"EarlywoodColor", color, kUnitRange)) {
        mEarlywoodColor = color;
    }
}

void MarvaneWoodMaterial::LatewoodColorPower(float power) {
    Accept(mLatewoodColorPower, power, AcceptsInRange(L"LatewoodColorPower", power, kAtLeastZero));
}

void MarvaneWoodMaterial::SecondaryHighlightColorPower(float power) {
    Accept(mSecondaryHighlightColorPower, power,
           AcceptsInRange(L"SecondaryHighlightColorPower", power, kUnitRange));
}

void MarvaneWoodMaterial::UseManualLatewoodColor(bool on) {
    Accept(mUseManualLatewoodColor, on, true);
}

void MarvaneWoodMaterial::LatewoodColor(const vec3<float>& color) {
    // A refused colour leaves the old one in place. Storing a colour does not switch it on:
    // UseManualLatewoodColor is a separate setting, and the two may be set in either order.
    if (AcceptsInRange(L"LatewoodColor", color, kUnitRange)) {
        mLatewoodColor = color;
    }
}

void MarvaneWoodMaterial::PoreMode(PoreModeEnum mode) {
    // PoreModeNone turns the pore bump off in UpdateComputeFlags, whatever the pore depth.
    Accept(mPoreMode, mode, true);
}

void MarvaneWoodMaterial::PoreCellSize(float size) {
    Accept(mPoreCellSize, size, AcceptsInRange(L"PoreCellSize", size, kAboveZero));
}

void MarvaneWoodMaterial::PoreRadius(float radius) {
    Accept(mPoreRadius, radius, AcceptsInRange(L"PoreRadius", radius, kAboveZero));
}

void MarvaneWoodMaterial::PoreColorPower(float power) {
    Accept(mPoreColorPower, power, AcceptsInRange(L"PoreColorPower", power, kAtLeastZero));
}

void MarvaneWoodMaterial::PoreDepth(float depth) {
    // Zero is accepted and also ends the pore bump, since UpdateComputeFlags asks for a depth
    // above 0.
    Accept(mPoreDepth, depth, AcceptsInRange(L"PoreDepth", depth, kAtLeastZero));
}

void MarvaneWoodMaterial::RaysEnabled(bool on) {
    Accept(mRaysEnabled, on, true);
}

void MarvaneWoodMaterial::RayColorPower(float power) {
    Accept(mRayColorPower, power, AcceptsInRange(L"RayColorPower", power, kAtLeastZero));
}

void MarvaneWoodMaterial::RaySegmentLength(float length) {
    Accept(mRaySegmentLength, length, AcceptsInRange(L"RaySegmentLength", length, kAboveZero));
}

void MarvaneWoodMaterial::RayNumSlices(unsigned slices) {
    // The count is unsigned, so 0 is the one value that this range refuses.
    Accept(mRayNumSlices, slices, AcceptsInRange(L"RayNumSlices", slices, kAtLeastOne));
}

void MarvaneWoodMaterial::RayEllipseRadius(float radius) {
    Accept(mRayEllipseRadius, radius, AcceptsInRange(L"RayEllipseRadius", radius, kAboveZero));
}

void MarvaneWoodMaterial::RayEllipseRadiusRatio(float ratio) {
    // The ratio starts at 1, whereas the radius itself may be any value above 0.
    Accept(mRayEllipseRadiusRatio, ratio, AcceptsInRange(L"RayEllipseRadiusRatio", ratio, kAtLeastOne));
}

void MarvaneWoodMaterial::FiberRoughness(float roughness) {
    Accept(mFiberRoughness, roughness, AcceptsInRange(L"FiberRoughness", roughness, kUnitRange));
}

void MarvaneWoodMaterial::DiffuseWeight(float weight) {
    Accept(mDiffuseWeight, weight, AcceptsInRange(L"DiffuseWeight", weight, kUnitRange));
}

void MarvaneWoodMaterial::LatewoodBumpEnabled(bool on) {
    // Not enough by itself: UpdateComputeFlags also wants mBumpEnabled and a latewood depth above
    // 0.
    Accept(mLatewoodBumpEnabled, on, true);
}

void MarvaneWoodMaterial::LatewoodBumpDepth(float depth) {
    // Zero is allowed, as for PoreDepth, and switches off the latewood bump even while it is
    // enabled.
    Accept(mLatewoodBumpDepth, depth, AcceptsInRange(L"LatewoodBumpDepth", depth, kAtLeastZero));
}

void MarvaneWoodMaterial::GrooveRoughnessEnabled(bool on) {
    Accept(mGrooveRoughnessEnabled, on, true);
}

void MarvaneWoodMaterial::GrooveRoughness(float roughness) {
    // Zero is refused and there is no upper limit, unlike FiberRoughness, which must stay within
    // the unit range.
    Accept(mGrooveRoughness, roughness, AcceptsInRange(L"GrooveRoughness", roughness, kAboveZero));
}

void MarvaneWoodMaterial::FiberNoiseScale(float scale) {
    Accept(mFiberNoiseScale, scale, AcceptsInRange(L"FiberNoiseScale", scale, kUnitRange));
}

void MarvaneWoodMaterial::CurlyDistortionEnabled(bool on) {
    Accept(mCurlyDistortionEnabled, on, true);
}

void MarvaneWoodMaterial::CurlyDistortionScale(float scale) {
    // Has no upper limit, whereas the fibre, diffuse and secondary highlight noise scales are held
    // to the unit range.
    Accept(mCurlyDistortionScale, scale, AcceptsInRange(L"CurlyDistortionScale", scale, kAtLeastZero));
}

void MarvaneWoodMaterial::CurlyDistortionPattern(TextureInstance* pattern) {
    // Null is accepted; it is also what Reset stores, and it stands for no pattern.
    Accept(mCurlyDistortionPattern, pattern, true);
}

void MarvaneWoodMaterial::DiffuseNoiseScale(float scale) {
    Accept(mDiffuseNoiseScale, scale, AcceptsInRange(L"DiffuseNoiseScale", scale, kUnitRange));
}

void MarvaneWoodMaterial::SecondaryHighlightNoiseScale(float scale) {
    Accept(mSecondaryHighlightNoiseScale, scale,
           AcceptsInRange(L"SecondaryHighlightNoiseScale", scale, kUnitRange));
}

} // namespace Vyr::Devices
