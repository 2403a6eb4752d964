/*
 * Describes how a light spreads its intensity: evenly, as a cosine lobe, as a spot or by a
 * measured web. Each of the first three supplies the solid angle factor between candelas and
 * lumens, on which the base class builds the conversions to watts, and writes its code and
 * parameters into the light record. The base class also makes the orientation matrix. Web modes
 * carry a serial that is renewed when their samples are copied or freed.
 */
#include "vyr/lights/LightUtil.h"
#include "vyr/lights/LightingMode.h"
#include "vyr/textures/Texture.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>
#include <numbers>

namespace Vyr::Devices {

namespace {

// The solid angle of a full sphere.
constexpr double kFourPi = 4 * std::numbers::pi;

// Below this length of d x up the two are taken as parallel.
constexpr float kParallel = 1e-6f;

} // namespace

// Indexed by ELightingMode, so the order has to match it. The names also become part of the
// fragment names looked up by PhotometricLight::BuildGraph.
const KString* LightingModeNames() {
    static const KString names[kLightingModeCount] = {L"Isotropic", L"Diffuse", L"Spot", L"IES"};
    return names;
}

// Builds the light's axes from a direction and a rough up vector, neither of which needs unit
// length. A zero direction gives the default matrix.
mat4<float> ALightingMode::RotationMatrix(const vec3<float>& direction, const vec3<float>& up) const {
    const vec3<float> d = Normalize(direction);
    if (d == vec3<float>()) {
        return {};
    }
    vec3<float> side = Cross(d, Normalize(up));
    if (Length(side) < kParallel) {
        // Along up there is no frame to take: any axis across the direction will do, the one least along it.
        const vec3<float> a(std::abs(d.x), std::abs(d.y), std::abs(d.z));
        // For d = (0, 0, 1) this picks the x axis, and the side becomes (0, 1, 0).
        const vec3<float> across = a.x <= a.y && a.x <= a.z ? vec3<float>(1, 0, 0)
                                   : a.y <= a.z             ? vec3<float>(0, 1, 0)
                                                            : vec3<float>(0, 0, 1);
        side = Cross(d, across);
    }
    const vec3<float> s = Normalize(side);
    // The true up of the frame: square to both s and d, unlike the up passed in.
    const vec3<float> t = Normalize(Cross(s, d));
    // The frame holds s, d and t in its first three columns when read row by row, as the record is.
    const mat4<float> frame({s.x, d.x, t.x, 0}, {s.y, d.y, t.y, 0}, {s.z, d.z, t.z, 0}, {0, 0, 0, 1});
    return Inverse(frame);
}

// Efficacy is in lumens per watt and must not be 0: 1200 lumens at 15 make 80 watts.
double ALightingMode::CandelasToWatts(double candelas, double efficacy) const {
    return CandelasToLumens(candelas) / efficacy;
}

double ALightingMode::WattsToCandelas(double watts, double efficacy) const {
    return LumensToCandelas(watts * efficacy);
}

double IsotropicLightingMode::LumensToCandelas(double lumens) const {
    return lumens / kFourPi;
}

double IsotropicLightingMode::CandelasToLumens(double candelas) const {
    return candelas * kFourPi;
}

void IsotropicLightingMode::SetValues(SLightDesc& description) const {
    description.raw->LightType.y = static_cast<int>(ELightingMode::Isotropic);
}

// A cosine lobe integrates to pi over its hemisphere, so 100 candelas make about 314 lumens.
double DiffuseLightingMode::LumensToCandelas(double lumens) const {
    return lumens / std::numbers::pi;
}

double DiffuseLightingMode::CandelasToLumens(double candelas) const {
    return candelas * std::numbers::pi;
}

void DiffuseLightingMode::SetValues(SLightDesc& description) const {
    description.raw->LightType.y = static_cast<int>(ELightingMode::Diffuse);
}

// Depends on the angles at the time of the call. Intensity is stored in candelas, so changing an
// angle later changes the lumens read back.
double SpotLightingMode::LumensToCandelas(double lumens) const {
    return lumens / LightUtil::ComputeNormalizedSpotFlux(mInnerAngle, mOuterAngle);
}

double SpotLightingMode::CandelasToLumens(double candelas) const {
    return candelas * LightUtil::ComputeNormalizedSpotFlux(mInnerAngle, mOuterAngle);
}

void SpotLightingMode::SetValues(SLightDesc& description) const {
    SLightDesc::_LightRaw& raw = *description.raw;
    raw.LightType.y = static_cast<int>(ELightingMode::Spot);
    // The angles are full angles, while the record holds the cosines of their halves.
    raw.SpotProps.x = std::cos(mInnerAngle / 2);
    raw.SpotProps.y = std::cos(mOuterAngle / 2);
    raw.SpotProps.z = mFallOff;
    raw.SpotAttenuation = {mAttenuation.x, mAttenuation.y, mAttenuation.z, 0};
}

AWebLightingMode::AWebLightingMode() {
    RenewWeb();
}

// A copy gets a serial of its own, even though it starts with the same texture and samples.
AWebLightingMode::AWebLightingMode(const AWebLightingMode& other)
    : ALightingMode(other),
      NetObjectCountImpl<AWebLightingMode>(other),
      mTexture(other.mTexture),
      mTextureInstance(other.mTextureInstance) {
    CopySamples(other);
    RenewWeb();
}

AWebLightingMode& AWebLightingMode::operator=(const AWebLightingMode& other) {
    if (this != &other) {
        mTexture = other.mTexture;
        mTextureInstance = other.mTextureInstance;
        CopySamples(other);
        RenewWeb();
    }
    return *this;
}

// Serials are unique across threads and start at 1, so 0 is never handed out. Relaxed order is
// enough because nothing but the number itself is passed between threads.
void AWebLightingMode::RenewWeb() {
    static std::atomic<std::uint64_t> last = 0;
    mWebSerial = last.fetch_add(1, std::memory_order_relaxed) + 1;
}

// An empty source clears this mode's samples. Otherwise the serial is left alone here, and the
// callers renew it.
void AWebLightingMode::CopySamples(const AWebLightingMode& other) {
    if (!other.mSampleData || other.mSampleFloats == 0) {
        FreeSamples();
        return;
    }
    mSampleData = other.mSampleData;
    mSampleFloats = other.mSampleFloats;
    mSampleCount = other.mSampleCount;
}

AWebLightingMode::~AWebLightingMode() = default;

ARenderTexture* AWebLightingMode::GetTexture() const {
    return mTexture.Get();
}

void AWebLightingMode::FreeSamples() {
    mSampleData.reset();
    mSampleFloats = 0;
    mSampleCount = 0;
    RenewWeb();
}

} // namespace Vyr::Devices
