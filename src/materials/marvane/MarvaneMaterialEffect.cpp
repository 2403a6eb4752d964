// The Marvane effect and what its instances answer the draw manager.

#include "vyr/materials/MarvaneMaterialEffect.h"

#include "vyr/draw/DrawContext.h"
#include "vyr/effects/parameters/ParameterSet.h"
#include "vyr/effects/parameters/ParameterValues.h"
#include "vyr/fragments/FragmentGraph.h"
#include "vyr/materials/MarvaneNames.h"

namespace Vyr::Devices {

namespace {

// Decides from an effect's fragment graph and an instance's parameter values whether a draw counts
// as transparent, translucent or invisible. The graph search descends into nested graphs and
// compares names as pointers, so it matches only when both sides hold the same UString object. The
// effect runs that search once and keeps the answer for its instances, while the instances read
// their own values on every query. A parameter index below zero means that there is no parameter
// of that name, and the queries test for it before they read a value.
bool HasMember(const AFragment* fragment, std::initializer_list<UString*> names) {
    const auto* graph = dynamic_cast<const FragmentGraph*>(fragment);
    if (!graph) {
        return false;
    }
    for (AFragment* member : graph->Fragments()) {
        for (UString* name : names) {
            if (member->InternalName() == name) {
                return true;
            }
        }
        if (HasMember(member, names)) {
            return true;
        }
    }
    return false;
}

} // namespace

MarvaneMaterialEffect::MarvaneMaterialEffect(AVirtualDevice& device) : AFragmentEffect(device) {}

EffectInstance* MarvaneMaterialEffect::NewInstance() {
    return new MarvaneMaterialEffectInstance(*this, GetNextInstanceID());
}

IRenderEffect* MarvaneMaterialEffect::CloneEffect(AVirtualDevice& device) {
    return CloneAs<MarvaneMaterialEffect>(device);
}

bool MarvaneMaterialEffect::TransmitsLight() const {
    // Searched on the first call and kept, so a pixel shader changed after that would not alter
    // the answer.
    if (!mTransmitsLight) {
        const MarvaneNameTable& n = MarvaneNames();
        mTransmitsLight = HasMember(PixelShader(), {n.BRDF_Transparent, n.BRDF_Glazing});
    }
    return *mTransmitsLight;
}

MarvaneMaterialEffectInstance::MarvaneMaterialEffectInstance(IRenderEffect& effect, unsigned id)
    : AFragmentEffectInstance(effect, id) {}

MarvaneMaterialEffectInstance::MarvaneMaterialEffectInstance(const MarvaneMaterialEffectInstance& other)
    : AFragmentEffectInstance(other),
      NetObjectCountImpl<MarvaneMaterialEffectInstance>(other),
      mCutoutIsTransparent(other.mCutoutIsTransparent),
      mDiffuseSource(other.mDiffuseSource) {}

int MarvaneMaterialEffectInstance::IndexOf(UString* name) const {
    return Values().Parameters().IndexOfName(name);
}

void MarvaneMaterialEffectInstance::ExtraOpacity(float opacity) {
    // NaN fails both comparisons, so it leaves the stored opacity unchanged, as -0.1 or 1.5 does.
    if (opacity >= 0.0f && opacity <= 1.0f) {
        Values().AsFloat(IndexOf(MarvaneNames().ExtraOpacity), opacity);
    }
}

bool MarvaneMaterialEffectInstance::IsTransparent(const ADrawContext& context,
                                                  const vec4<float>* color) const {
    const MarvaneNameTable& n = MarvaneNames();
    const ParameterValues& values = Values();
    // The type decides, not the sources of its channels.
    const auto* effect = dynamic_cast<const MarvaneMaterialEffect*>(Effect());
    if (effect && effect->TransmitsLight()) {
        return true;
    }
    if (EffectInstance::IsTransparent(context, color)) {
        return true;
    }
    if (mCutoutIsTransparent) {
        const int cutout = IndexOf(n.SurfaceCutout);
        // A cutout of 0.4 makes the draw transparent, while exactly 1 falls through to the map
        // test.
        if (cutout >= 0 && values.AsFloat(cutout) < 1.0f) {
            return true;
        }
        if (HasCutoutMap()) {
            return true;
        }
    }
    const int extra = IndexOf(n.ExtraOpacity);
    if (extra >= 0 && values.AsFloat(extra) < 1.0f) {
        return true;
    }
    // A colour passed by the caller replaces the context's: with its w at 1 the result here is
    // false even when the context's alpha is 0.5.
    const float alpha = color ? color->w : context.ExtraColorAndAlpha().w;
    return alpha < 1.0f;
}

bool MarvaneMaterialEffectInstance::IsTranslucent(const ADrawContext&) const {
    // The parameter's presence decides; its value is not read.
    return IndexOf(MarvaneNames().TranslucentDepth_value) >= 0;
}

bool MarvaneMaterialEffectInstance::IsInvisible() const {
    const MarvaneNameTable& n = MarvaneNames();
    const int ior = IndexOf(n.IORToReflectance_ior);
    const int absorption = IndexOf(n.TransparentAbsorptionColor);
    if (ior < 0 || absorption < 0) {
        return false;
    }
    // The comparisons are exact: an index of 1.001 or an absorption of (1, 1, 0.99) keeps the
    // surface visible.
    return Values().AsFloat(ior) == 1.0f && Values().AsFloat3(absorption) == vec3<float>(1, 1, 1);
}

bool MarvaneMaterialEffectInstance::HasCutoutMap() const {
    const MarvaneChannelRecord* cutout = MarvaneNames().Record(MarvaneNames().SurfaceCutout);
    const int map = IndexOf(cutout->texture.map);
    // A map parameter that holds no texture does not count as a cutout map.
    return map >= 0 && Values().AsTexture(map) != nullptr;
}

} // namespace Vyr::Devices
