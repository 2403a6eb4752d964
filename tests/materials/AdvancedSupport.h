#pragma once

// Reaching into an advanced material's steps, as its road to an instance runs them.

#include "vyr/fragments/Fragment.h"
#include "vyr/materials/AdvancedMaterial.h"
#include "vyr/materials/MaterialSources.h"
#include "vyr/materials/UberAdvancedMaterialEffect.h"
#include "vyr/objects/KString.h"

#include <gtest/gtest.h>

namespace Vyr::Devices {

/// The material's private steps, as the road to an instance runs them.
struct AdvancedMaterialAccess {
    static bool Dirty(const AdvancedMaterial& m) { return m.mDirty; }
    /// The effect that the material holds against the cache's letting go of it.
    static IRenderEffect* HeldEffect(const AdvancedMaterial& m) { return m.mCachedEffect.Get(); }
    static std::string Key(AdvancedMaterial& m) {
        m.UpdateComputeFlags();
        return ToUtf8(m.CreateKey()->View());
    }
    /// The main graph, held for the caller.
    static AutoPtr<AFragment> Graph(AdvancedMaterial& m) {
        const MarvaneGraphScope scope;
        UString* key = Intern(ToWide(Key(m)));
        AFragment* main = nullptr;
        AFragment* normal = nullptr;
        AFragment* gloss = nullptr;
        EXPECT_TRUE(m.CreateGraphs(main, normal, gloss, key));
        AutoPtr<AFragment> held(main);
        for (AFragment* built : {main, normal, gloss}) {
            if (built) {
                built->ReleaseRef();
            }
        }
        return held;
    }
    static const vec3<float>& Emissive(const AdvancedMaterial& m) { return m.mEmissiveColor; }
    static float DiffuseLevel(const AdvancedMaterial& m) { return m.mDiffuseLevel; }
    static float IndexOfRefraction(const AdvancedMaterial& m) { return m.mIndexOfRefraction; }
    static const FloatSource& BumpAmount(const AdvancedMaterial& m) { return m.mBumpAmount; }
    static const ColorSource& Diffuse(const AdvancedMaterial& m) { return m.mDiffuseColor; }
    static const ColorSource& Specular(const AdvancedMaterial& m) { return m.mSpecularColor; }
    static const FloatSource& SpecularLevel(const AdvancedMaterial& m) { return m.mSpecularLevel; }
    static EffectInstance* NewInstance(AdvancedMaterial& m, IRenderEffect& effect) {
        m.UpdateComputeFlags();
        return m.NewInstance(effect);
    }
    static bool ApplyBlend(AdvancedMaterial& m, UberAdvancedMaterialEffectInstance* u, AFragment* f,
                           const wchar_t* channel) {
        return m.ApplyBlendFragmentValues(u, f, KString(channel));
    }
};

} // namespace Vyr::Devices
