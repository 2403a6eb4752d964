// The values that an advanced material writes into an instance of its fragment effect, by the names that its
// graph leaves as parameters. Sources that the graph wires itself write nothing.

#include "materials/MaterialValueWriter.h"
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

#define VYR_AM_MAP_NAMES(C)                                                       \
    MapParameterNames {                                                           \
        n.C##_map, n.C##_samp, n.C##_texTransform, n.C##_texTint, n.C##_texInvert \
    }

/// The names that a bump writes: its map, its scale and texel offset, and a mapped amount's map and adjust.
struct BumpNames {
    MapParameterNames map;
    UString* scale;
    UString* offset;
    MapParameterNames amountMap;
    UString* adjust;
};

/// The names of the bump whose names end in `S`: nothing for the first, 2 for the second.
#define VYR_AM_BUMP_NAMES(S)                                                                \
    BumpNames {                                                                             \
        {n.Bump##S##_map, n.Bump##S##_samp, n.Bump##S##_texTransform, nullptr, nullptr},    \
            n.Bump##S##_bumpScale, n.Bump##S##_bumpOffset, VYR_AM_MAP_NAMES(BumpAmount##S), \
            n.BumpAmountAdjust##S##_bumpAdjust                                              \
    }

/// The family's writer, with the bump channel of its graph: the scale follows the bump texture's invert flag,
/// a mapped amount writes its own adjust factor, and a height map its texel offset.
class Writer : public MaterialValueWriter {
public:
    using MaterialValueWriter::MaterialValueWriter;

    /// A height map samples its neighbours one texel away: 1/256 when the size is unknown.
    void Bump(TextureInstance* texture, const FloatSource& amount, bool isNormal, const BumpNames& names) {
        Map(texture, names.map);
        if (amount.Source() == FloatSource::SourceLiteral) {
            Value(names.scale, (texture && texture->Invert() ? -0.01f : 0.01f) * amount.Literal());
        } else if (amount.Source() == FloatSource::SourceMap) {
            Map(amount.Map(), names.amountMap);
            Value(names.adjust, amount.Map()->Invert() ? -0.01f : 0.01f);
        }
        if (!isNormal) {
            vec2<float> texel(1.0f / 256, 1.0f / 256);
            if (const IBaseRaster* raster = texture ? texture->TheTexture() : nullptr) {
                texel = {1.0f / raster->Width(), 1.0f / raster->Height()};
            }
            Value(names.offset, texel);
        }
    }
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
        w.Bump(mBumpMap, mBumpAmount, mBumpMapIsNormal, VYR_AM_BUMP_NAMES());
    }
    if (f.bump2) {
        w.Bump(mBumpMap2, mBumpAmount2, mBumpMapIsNormal2, VYR_AM_BUMP_NAMES(2));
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

#undef VYR_AM_BUMP_NAMES
#undef VYR_AM_MAP_NAMES

} // namespace Vyr::Devices
