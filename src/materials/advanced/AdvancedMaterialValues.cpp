// The values that an advanced material writes into an instance of its fragment effect, by the names that its
// graph leaves as parameters. Sources that the graph wires itself write nothing.

#include "vyr/effects/EffectInstance.h"
#include "vyr/effects/RenderEffect.h"
#include "vyr/effects/parameters/ParameterSet.h"
#include "vyr/effects/parameters/ParameterValues.h"
#include "vyr/materials/AdvancedMaterial.h"
#include "vyr/materials/AdvancedMaterialNames.h"
#include "vyr/materials/MaterialSources.h"
#include "vyr/textures/Raster.h"
#include "vyr/textures/TextureInstance.h"

namespace Vyr::Devices {

namespace {

/// The five parameters of a textured channel.
struct MapNames {
    UString* map;
    UString* samp;
    UString* transform;
    UString* tint;
    UString* invert;
};

#define VYR_AM_MAP_NAMES(C)                                                       \
    MapNames {                                                                    \
        n.C##_map, n.C##_samp, n.C##_texTransform, n.C##_texTint, n.C##_texInvert \
    }

/// Writes by name; a name that the effect lacks writes nothing. The indices come from `trail` when it was
/// recorded for this effect, and are recorded into it otherwise.
class Writer {
public:
    Writer(const AParameterSet& parameters, ParameterValues& values, std::vector<int>& trail, bool replay)
        : mParameters(parameters), mValues(values), mTrail(trail), mReplay(replay) {
        if (!replay) {
            trail.clear();
        }
    }

    template <class T>
    void Value(UString* name, const T& value) {
        int index;
        if (mReplay && mNext < mTrail.size()) {
            index = mTrail[mNext++];
        } else {
            index = mParameters.IndexOfName(name);
            mTrail.push_back(index);
            ++mNext;
        }
        if (index >= 0) {
            mValues.Value(index, value);
        }
    }

    void Map(TextureInstance* texture, const MapNames& names) {
        SetMapParameterValues(mParameters, mValues, texture, names.map, names.samp, names.transform,
                              names.tint, names.invert);
    }

    void Channel(const ColorSource& source, UString* literal, const MapNames& names) {
        if (source.Source() == ColorSource::SourceLiteral) {
            Value(literal, source.Literal());
        } else if (source.Source() == ColorSource::SourceMap) {
            Map(source.Map(), names);
        }
    }

    void Channel(const FloatSource& source, UString* literal, const MapNames& names) {
        if (source.Source() == FloatSource::SourceLiteral) {
            Value(literal, source.Literal());
        } else if (source.Source() == FloatSource::SourceMap) {
            Map(source.Map(), names);
        }
    }

    /// A height map samples its neighbours one texel away: 1/256 when the size is unknown.
    void Bump(TextureInstance* texture, const FloatSource& amount, bool isNormal, const MapNames& bump,
              UString* scale, UString* offset, const MapNames& amountMap, UString* adjust) {
        Map(texture, {bump.map, bump.samp, bump.transform, nullptr, nullptr});
        if (amount.Source() == FloatSource::SourceLiteral) {
            Value(scale, (texture && texture->Invert() ? -0.01f : 0.01f) * amount.Literal());
        } else if (amount.Source() == FloatSource::SourceMap) {
            Map(amount.Map(), amountMap);
            Value(adjust, amount.Map()->Invert() ? -0.01f : 0.01f);
        }
        if (!isNormal) {
            vec2<float> texel(1.0f / 256, 1.0f / 256);
            if (const IBaseRaster* raster = texture ? texture->TheTexture() : nullptr) {
                texel = {1.0f / raster->Width(), 1.0f / raster->Height()};
            }
            Value(offset, texel);
        }
    }

private:
    const AParameterSet& mParameters;
    ParameterValues& mValues;
    std::vector<int>& mTrail;
    const bool mReplay;
    std::size_t mNext = 0;
};

} // namespace

void AdvancedMaterial::SetMap(const AParameterSet& parameters, ParameterValues& values,
                              TextureInstance* texture, UString* map, UString* sampler, UString* transform,
                              UString* tint, UString* invert) {
    SetMapParameterValues(parameters, values, texture, map, sampler, transform, tint, invert);
}

EffectInstance* AdvancedMaterial::NewInstance(IRenderEffect& effect) {
    EffectInstance* instance = effect.NewInstance();
    if (!instance) {
        return nullptr;
    }
    const AdvancedMaterialNameTable& n = AdvancedMaterialNames();
    const ComputeFlags& f = mFlags;
    const bool replay = mTrail.effect.Get() == &effect;
    if (!replay) {
        mTrail.effect = &effect;
    }
    Writer w(instance->Values().Parameters(), instance->Values(), mTrail.indices, replay);
    w.Value(n.EmissiveColor, mEmissiveColor);
    w.Value(n.physicallyBasedDiffuse, mUsePhysicallyBasedDiffuse);
    w.Channel(mDiffuseColor, n.DiffuseColor, VYR_AM_MAP_NAMES(DiffuseColor));
    if (f.diffuse) {
        if (mDiffuseLevelMap) {
            w.Map(mDiffuseLevelMap, VYR_AM_MAP_NAMES(DiffuseLevel));
        } else {
            w.Value(n.DiffuseLevel, mDiffuseLevel);
        }
        if (f.roughness) {
            w.Value(n.diffuseRoughness, mDiffuseRoughness);
        }
    }
    if (f.specular) {
        w.Channel(mSpecularColor, n.SpecularColor, VYR_AM_MAP_NAMES(SpecularColor));
        w.Channel(mSpecularLevel, n.SpecularLevel, VYR_AM_MAP_NAMES(SpecularLevel));
        w.Channel(mSpecularGlossiness, n.SpecularGlossiness, VYR_AM_MAP_NAMES(SpecularGloss));
        if (mCustomReflectivity) {
            w.Channel(mReflectivityAtNormal, n.f0, VYR_AM_MAP_NAMES(ReflectivityNormal));
            w.Channel(mReflectivityAtGrazing, n.f1, VYR_AM_MAP_NAMES(ReflectivityGrazing));
        } else {
            w.Value(n.ior, mIndexOfRefraction);
        }
        if (f.anisotropic) {
            w.Value(n.anisotropy, mAnisotropy);
        }
    }
    if (f.transparency) {
        w.Channel(mTransparencyColor, n.TransparencyColor, VYR_AM_MAP_NAMES(TranspColor));
        w.Channel(mTransparencyLevel, n.TransparencyLevel, VYR_AM_MAP_NAMES(TranspLevel));
    }
    if (f.bump) {
        w.Bump(mBumpMap, mBumpAmount, mBumpMapIsNormal,
               {n.Bump_map, n.Bump_samp, n.Bump_texTransform, nullptr, nullptr}, n.Bump_bumpScale,
               n.Bump_bumpOffset, VYR_AM_MAP_NAMES(BumpAmount), n.BumpAmountAdjust_bumpAdjust);
    }
    if (f.bump2) {
        w.Bump(mBumpMap2, mBumpAmount2, mBumpMapIsNormal2,
               {n.Bump2_map, n.Bump2_samp, n.Bump2_texTransform, nullptr, nullptr}, n.Bump2_bumpScale,
               n.Bump2_bumpOffset, VYR_AM_MAP_NAMES(BumpAmount2), n.BumpAmountAdjust2_bumpAdjust);
    }
    if (f.cutout) {
        w.Channel(mCutoutOpacity, n.cutout, VYR_AM_MAP_NAMES(Cutout));
    }
    if (mUVClipFlag) {
        w.Value(n.uvClipTransform, mUVClipTransform);
    }
    w.Value(n.energyConservation, mEnergyConservation);
    w.Value(n.specularIsMetal, mSpecularIsMetal);
    return instance;
}

#undef VYR_AM_MAP_NAMES

} // namespace Vyr::Devices
