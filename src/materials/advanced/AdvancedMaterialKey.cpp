// The advanced material's compute flags, its effect key, and its road to an instance.

#include "materials/CachedEffects.h"
#include "materials/EffectKeyTerms.h"
#include "vyr/effects/EffectKeys.h"
#include "vyr/fragments/Fragment.h"
#include "vyr/materials/AdvancedMaterial.h"
#include "vyr/materials/AdvancedMaterialEffect.h"
#include "vyr/materials/MaterialSources.h"
#include "vyr/objects/KString.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/system/Sys.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/EffectCache.h"

namespace Vyr::Devices {

namespace {

using namespace EffectKeyTerms;

// Materials that would produce the same graph should meet in one cached effect, and the code here
// decides which those are. ComputedFlags reduces the settings to the features that matter,
// CreateKey spells these and the graph's other choices into a text, and ToEffectInstance hands
// both to the cache along with a builder for a missing effect. UpdateComputeFlags has to run
// before CreateKey and CreateGraphs, since both read mFlags. A choice that changes the graph but
// not the key would let a material pick up an effect of the wrong shape.
bool NonZero(const FloatSource& source) {
    return source.Source() != FloatSource::SourceLiteral || !(source.Literal() == 0.0f);
}

} // namespace

AdvancedMaterial::ComputeFlags AdvancedMaterial::ComputedFlags() const {
    ComputeFlags f;
    f.diffuse = true;
    // The value itself stays a parameter; only whether it is above zero selects the fragment, so
    // 0.2 and 0.7 share a key.
    f.roughness = mDiffuseRoughness > 0.0f;
    f.specular = NonZero(mSpecularLevel);
    // An anisotropy of exactly 1 is the isotropic case, and Blinn-Phong has no anisotropic form
    // here.
    f.anisotropic = f.specular && mAnisotropy != 1.0f && mHighlightType == Ward;
    f.transparency = NonZero(mTransparencyLevel);
    f.translucency = mTranslucencyLevel > 0.0f || mTranslucencyLevelMap;
    f.bump = mBumpMap && NonZero(mBumpAmount) && !mIgnoreNormals;
    // A second bump kept out of diffuse affects the highlight alone, so it is dropped when there
    // is no specular part. That spares the graph a split of normals with no user.
    f.bump2 = (!mBumpExcludesDiffuse || f.specular) && mBumpMap2 && NonZero(mBumpAmount2) && !mIgnoreNormals;
    // A literal opacity of 1 cuts nothing and needs no clip. A map, vertex or fragment source
    // counts as cutting, because its values are not known here.
    f.cutout = mCutoutOpacity.Source() != FloatSource::SourceLiteral || mCutoutOpacity.Literal() < 1.0f;
    return f;
}

void AdvancedMaterial::UpdateComputeFlags() {
    mFlags = ComputedFlags();
    mDirty = false;
}

// Terms are added in a fixed order, so equal settings give equal text. Ignored normals, a UV clip
// and no alpha test, with no energy conservation or output fragment, end the key in
// "_NoNormals_UVClip_NoAlphaTest".
UString* AdvancedMaterial::CreateKey() const {
    const ComputeFlags& f = mFlags;
    StringBuilder key(256);
    key += L"AME";
    if (f.diffuse) {
        key += L"_Diff";
        AddColorTerm(key, mDiffuseColor);
        if (mDiffuseLevelMap) {
            key += L"_LevelMap";
        }
        if (f.roughness) {
            key += L"_Rough";
        }
        // The read-back searches the effect's name for this exact text to restore
        // mBumpExcludesDiffuse; changing it here means changing it there.
        if (f.bump2 && mBumpExcludesDiffuse) {
            key += L"_NoBump2";
        }
    }
    if (f.specular) {
        switch (mHighlightType) {
            case Ward: key += L"_Spec"; break;
            case BlinnPhong: key += L"_SpecBlinnPhong"; break;
            default: ObjModel::Error(L"Advanced material: Unknown highlight type."); break;
        }
        if (mSpecularIsMetal) {
            key += L"_Metal";
        }
        AddColorTerm(key, mSpecularColor);
        AddLevelTerm(key, L"_Level", mSpecularLevel);
        AddLevelTerm(key, L"_Gloss", mSpecularGlossiness);
        if (mCustomReflectivity) {
            key += L"_CustomRefl";
            AddLevelTerm(key, L"_Normal", mReflectivityAtNormal);
            AddLevelTerm(key, L"_Grazing", mReflectivityAtGrazing);
        }
        if (f.anisotropic) {
            key += L"_Aniso";
        }
    }
    // Ignoring normals disables the environment input anyway, so the setting then makes no
    // difference to the graph and is left out of the key.
    if (!mReflectEnvironment && !mIgnoreNormals) {
        key += L"_NoReflect";
    }
    if (f.transparency) {
        key += L"_Transp";
        AddColorTerm(key, mTransparencyColor);
        AddLevelTerm(key, L"_Level", mTransparencyLevel);
    }
    if (f.translucency) {
        key += L"_Transl_Color";
        AddColorTerm(key, mTranslucencyColor);
        if (mTranslucencyLevelMap) {
            key += L"_LevelMap";
        }
    }
    if (f.bump) {
        key += mBumpMapIsNormal ? L"_BumpMapNormal" : L"_BumpMapHeight";
        AddLevelTerm(key, L"_Level", mBumpAmount);
    }
    if (f.bump2) {
        key += mBumpMapIsNormal2 ? L"_BumpMapNormal2" : L"_BumpMapHeight2";
        AddLevelTerm(key, L"_Level", mBumpAmount2);
    }
    if (f.cutout) {
        key += L"_Cutout";
        AddLevelTerm(key, L"_Level", mCutoutOpacity);
    }
    if (mIgnoreNormals) {
        key += L"_NoNormals";
    }
    if (mEnergyConservation) {
        key += L"_ConserveEnergy";
    }
    if (mOutputFragment) {
        key += L"_Output";
        // The host's fragment is part of the graph, so its key has to tell one host fragment from
        // another.
        key += FragmentKeyText(mOutputFragmentKey);
    }
    if (mUVClipFlag) {
        key += L"_UVClip";
    }
    // The test shapes the graph; keys of materials with the test on stay as they were.
    if (!mAlphaTestEnabled) {
        key += L"_NoAlphaTest";
    }
    return Intern(key.View());
}

EffectInstance* AdvancedMaterial::ToEffectInstance(AVirtualDevice& device) {
    if (Sys::EnableUberSorbelMaterial()) {
        return ToUberInstance(device);
    }
    // Flags first, then the key: CreateKey reads mFlags, and so does the build that may follow.
    const auto prepare = [&] {
        UpdateComputeFlags();
        return CreateKey();
    };
    const auto newInstance = [&](IRenderEffect& effect) { return NewInstance(effect); };
    const auto build = [&](UString* key) {
        AutoPtr<AdvancedMaterialEffect> effect;
        // Fragments that no graph took go when the build ends.
        const MarvaneGraphScope scope;
        AFragment* main = nullptr;
        AFragment* normal = nullptr;
        AFragment* gloss = nullptr;
        // On failure the builder returns an empty pointer and no effect is made.
        if (!CreateGraphs(main, normal, gloss, key)) {
            return effect;
        }
        effect = new AdvancedMaterialEffect(device);
        effect->Name(key);
        // Position matters in this call: main is first, normal second and gloss sixth.
        effect->Initialize(main, normal, nullptr, nullptr, nullptr, gloss, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr, nullptr);
        // The material instance holds what it needs; the builder's references go.
        for (AFragment* built : {main, normal, gloss}) {
            if (built) {
                built->ReleaseRef();
            }
        }
        return effect;
    };
    // The dirty state is evaluated before the call, so prepare clearing mDirty cannot change what
    // the cache is told.
    return InstanceThroughCache(device, !mDirty, mCachedDevice, mCachedEffect, prepare, build, newInstance);
}

} // namespace Vyr::Devices
