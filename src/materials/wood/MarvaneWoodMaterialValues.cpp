// The wood material's effect key, what shapes its graph in a fixed order, and the values that it writes into
// an instance of the effect: the surface channels, the wood settings, the band vectors of its profiles and
// the noise textures of the device.

#include "materials/EffectKeyTerms.h"
#include "materials/marvane/MarvaneValueWriter.h"
#include "vyr/effects/EffectInstance.h"
#include "vyr/effects/RenderEffect.h"
#include "vyr/materials/MarvaneNames.h"
#include "vyr/materials/MarvaneWoodMaterial.h"
#include "vyr/materials/MaterialSources.h"
#include "vyr/materials/NoiseTextureSet.h"
#include "vyr/objects/KString.h"

namespace Vyr::Devices {

namespace {

using namespace EffectKeyTerms;

// This must stay the same test as the one used when the graph is built; otherwise values would be
// written for fragments that are absent, or fragments would be left without values.
bool HasBands(const MarvaneWoodMaterial::Profile& profile) {
    return profile.count > 0;
}

/// The lookup tables that the graph samples, as the bits of a mask.
enum ENoiseTables : unsigned {
    // Each table has a bit of its own, so the needs of several features can be joined with a
    // bitwise or. The 1D noise is 1 | 2 = 3 and the 3D noise is 4 | 8 = 12, and the two share no
    // table.
    kPermutation = 1,
    kGradient = 2,
    kPermutation2D = 4,
    kGradient3D = 8,
    kNoise1D = kPermutation | kGradient,
    kNoise3D = kPermutation2D | kGradient3D,
};

/// The family's writer, with the band vectors of the wood's profiles.
class Writer : public MarvaneValueWriter {
public:
    using MarvaneValueWriter::MarvaneValueWriter;

    /// A profile's band count and its two band vectors, through one of the conversions.
    template <class Convert>
    void Bands(const MarvaneWoodMaterial::Profile& profile, Convert convert, UString* bands,
               UString* frequencies, UString* weights) {
        // The conversion fills both vectors through references. A component that it leaves alone
        // keeps frequency 1 and weight 0, so such a band has no weight in the sum.
        vec4<float> f(1, 1, 1, 1), w(0, 0, 0, 0);
        convert(profile.values, profile.count, f, w);
        Value(bands, static_cast<int>(profile.count));
        Value(frequencies, f);
        Value(weights, w);
    }
};

} // namespace

// Terms are appended in a fixed order and only for features in use, so equal settings give equal
// text. With curly distortion, ring noise and pores alone, the part from the wood on reads
// _Wood_Curly_RingNoise_UsePores. Colours, scales and depths are values and stay out; a new option
// that changes the fragments needs a term of its own.
UString* MarvaneWoodMaterial::CreateKey() {
    StringBuilder key(256);
    key += L"MVME";
    AddSurfaceTerms(key, *this, mBumpMapInUse);
    AddLevelTerm(key, L"_aniso", SurfaceAnisotropy());
    AddRotationAndCutoutTerms(key, *this, mCutoutInUse);
    key += L"_Wood";
    if (mCurlyDistortionEnabled) {
        key += L"_Curly";
    }
    const std::pair<const Profile*, const wchar_t*> profiles[] = {
        {&mFiberCosineProfile, L"_FiberCos"},
        {&mFiberNoiseProfile, L"_FiberNoise"},
        {&mRingNoiseProfile, L"_RingNoise"},
        {&mEarlywoodColorNoiseProfile, L"_EColorNoise"},
        {&mLatewoodColorNoiseProfile, L"_LColorNoise"},
        {&mDiffuseNoiseProfile, L"_DiffNoise"},
    };
    for (const auto& [profile, term] : profiles) {
        if (HasBands(*profile)) {
            key += term;
        }
    }
    if (mPoreMode != PoreModeNone) {
        key += L"_UsePores";
        if (mPoreBumpInUse) {
            key += L"_PoreBump";
        }
    }
    if (mRaysEnabled) {
        key += L"_UseRays";
    }
    if (mLatewoodBumpInUse) {
        key += L"_LatewoodBump";
    }
    // Only whether the default environment shading is above zero enters the key, not its amount.
    if (DefaultEnvironmentShading() > 0) {
        key += L"_ambLit";
    }
    return Intern(key.View());
}

// Returns null when the effect yields no instance, so callers must check. Otherwise the instance
// comes back with its values already written.
EffectInstance* MarvaneWoodMaterial::NewInstance(IRenderEffect& effect) {
    EffectInstance* instance = effect.NewInstance();
    if (!instance) {
        return nullptr;
    }
    WriteValues(instance->Values().Parameters(), instance->Values(), effect.VirtualDevice());
    return instance;
}

void MarvaneWoodMaterial::WriteValues(const AParameterSet& parameters, ParameterValues& values,
                                      AVirtualDevice* device) const {
    const MarvaneNameTable& n = MarvaneNames();
    Writer w(parameters, values);
    // Collects the lookup tables that the enabled features need, so that each texture is written
    // once at the end however many features share it.
    unsigned tables = 0;

    w.Surface(*this, mCutoutInUse);
    // The scale and the pattern are written together or not at all; the flag without a pattern
    // writes neither.
    if (mCurlyDistortionEnabled && mCurlyDistortionPattern) {
        w.Value(n.WoodCurlyScale, mCurlyDistortionScale);
        w.Map(n.WoodCurlyPattern, mCurlyDistortionPattern);
    }
    // The band vectors of each profile in use, with a noise's scale along the trunk, and the noise tables
    // that it samples.
    using Convert = void (*)(const float*, unsigned, vec4<float>&, vec4<float>&);
    const Convert cosine = ConvertCosProfileToFrequenciesAndWeights;
    const Convert perlin = ConvertPerlinProfileToFrequenciesAndWeights;
    // One row for each profile, held by reference so that nothing is copied. A null scale name
    // marks a profile without a scale along the trunk, and the cosine row asks for no tables
    // because it is not a noise.
    const struct {
        const Profile& profile;
        Convert convert;
        UString* bands;
        UString* frequencies;
        UString* weights;
        UString* scaleName;
        float scale;
        unsigned tables;
    } profiles[] = {
        {mFiberCosineProfile, cosine, n.WoodFiberCosineBands_value, n.WoodFiberCosineFrequencies_value,
         n.WoodFiberCosineWeights_value, nullptr, 0, 0},
        {mFiberNoiseProfile, perlin, n.WoodFiberNoiseBands_value, n.WoodFiberNoiseFrequencies_value,
         n.WoodFiberNoiseWeights_value, n.WoodFiberNoiseScaleZ_value, mFiberNoiseScale, kNoise3D},
        {mRingNoiseProfile, perlin, n.WoodRingNoiseBands_value, n.WoodRingNoiseFrequencies_value,
         n.WoodRingNoiseWeights_value, nullptr, 0, kNoise1D},
        {mEarlywoodColorNoiseProfile, perlin, n.WoodEarlywoodColorNoiseBands_value,
         n.WoodEarlywoodColorNoiseFrequencies_value, n.WoodEarlywoodColorNoiseWeights_value, nullptr, 0,
         kNoise1D},
        {mLatewoodColorNoiseProfile, perlin, n.WoodLatewoodColorNoiseBands_value,
         n.WoodLatewoodColorNoiseFrequencies_value, n.WoodLatewoodColorNoiseWeights_value, nullptr, 0,
         kNoise1D},
        {mDiffuseNoiseProfile, perlin, n.WoodDiffuseNoiseBands_value, n.WoodDiffuseNoiseFrequencies_value,
         n.WoodDiffuseNoiseWeights_value, n.WoodDiffuseNoiseScaleZ_value, mDiffuseNoiseScale, kNoise3D},
    };
    // A profile without bands writes nothing and adds no tables.
    for (const auto& row : profiles) {
        if (HasBands(row.profile)) {
            if (row.scaleName) {
                w.Value(row.scaleName, row.scale);
            }
            w.Bands(row.profile, row.convert, row.bands, row.frequencies, row.weights);
            tables |= row.tables;
        }
    }
    // The ring and colour settings are written whatever options are on, because the ratio and the
    // two colours belong to every graph of this material.
    w.Value(n.WoodRingThickness_value, mRingThickness);
    w.Value(n.WoodLatewoodRatio_value, mLatewoodRatio);
    w.Value(n.WoodEarlywoodSharpness_value, mEarlywoodSharpness);
    w.Value(n.WoodLatewoodSharpness_value, mLatewoodSharpness);
    w.Value(n.WoodEarlywoodColor_value, mEarlywoodColor);
    w.Value(n.WoodUseManualLatewoodColor_value, mUseManualLatewoodColor ? 1 : 0);
    w.Value(n.WoodManualLatewoodColor_value, mLatewoodColor);
    w.Value(n.WoodLatewoodColorPower_value, mLatewoodColorPower);
    if (mPoreMode != PoreModeNone) {
        w.Value(n.WoodPoreType_value, static_cast<int>(mPoreMode));
        w.Value(n.WoodPoreRadius_value, mPoreRadius);
        w.Value(n.WoodPoreCellSize_value, mPoreCellSize);
        w.Value(n.WoodPoreColorPower_value, mPoreColorPower);
        if (mPoreBumpInUse) {
            w.Value(n.WoodPoreDepth_value, mPoreDepth);
        }
        // Pores and rays need only the permutation table. With ring noise on as well, 3 | 1 is
        // still 3, so nothing is requested twice.
        tables |= kPermutation;
    }
    if (mRaysEnabled) {
        w.Value(n.WoodRaySegLengthZ_value, mRaySegmentLength);
        w.Value(n.WoodRayNumSlices_value, static_cast<int>(mRayNumSlices));
        w.Value(n.WoodRayEllipseRadiusRatio_value, mRayEllipseRadiusRatio);
        w.Value(n.WoodRayEllipseRadius_value, mRayEllipseRadius);
        w.Value(n.WoodRayColorPower_value, mRayColorPower);
        tables |= kPermutation;
    }
    if (mLatewoodBumpInUse) {
        w.Value(n.WoodLatewoodBumpDepth_value, mLatewoodBumpDepth);
    }
    // The texture set is acquired only if some feature samples a table. Without a device, or if no
    // set comes back, the tables are skipped while the remaining values are still written.
    if (tables != 0) {
        if (NoiseTextureSet* set = device ? NoiseTextureSet::Acquire(device) : nullptr) {
            using T = NoiseTextureSet::ETable;
            const struct {
                unsigned bit;
                T table;
                UString* name;
                UString* sampler;
            } rows[] = {
                {kPermutation, T::Permutation, n.inoise_perm_texture, n.inoise_perm_texture_sampler},
                {kGradient, T::Gradient, n.inoise_grad_texture, n.inoise_grad_texture_sampler},
                {kPermutation2D, T::Permutation2D, n.inoise_perm_texture_3f,
                 n.inoise_perm_texture_3f_sampler},
                {kGradient3D, T::Gradient3D, n.inoise_grad_texture_3f, n.inoise_grad_texture_3f_sampler},
            };
            for (const auto& row : rows) {
                // With fibre noise and pores the mask is 12 | 1 = 13, so three tables are written
                // and the 1D gradient is left out.
                if (tables & row.bit) {
                    w.Table(set->Texture(row.table), row.name, row.sampler);
                }
            }
        }
    }
    // The groove settings are written for every material, with the switch as 1 or 0, since the key
    // has no term for them and the choice is carried by the value.
    w.Value(n.WoodUseGrooveRoughness_value, mGrooveRoughnessEnabled ? 1 : 0);
    w.Value(n.WoodGrooveRoughness_value, mGrooveRoughness);
}

} // namespace Vyr::Devices
