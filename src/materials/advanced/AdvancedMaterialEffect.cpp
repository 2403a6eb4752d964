// The advanced material's fragment effect and what its instances answer the draw manager.

#include "vyr/materials/AdvancedMaterialEffect.h"

#include "materials/advanced/HeldAsset.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/effects/parameters/ParameterSet.h"
#include "vyr/effects/parameters/ParameterValues.h"
#include "vyr/materials/AdvancedMaterialNames.h"

namespace Vyr::Devices {

AdvancedMaterialEffect::AdvancedMaterialEffect(AVirtualDevice& device) : AFragmentEffect(device) {}

EffectInstance* AdvancedMaterialEffect::NewInstance() {
    return new AdvancedMaterialEffectInstance(*this, GetNextInstanceID());
}

IRenderEffect* AdvancedMaterialEffect::CloneEffect(AVirtualDevice& device) {
    return CloneAs<AdvancedMaterialEffect>(device);
}

AdvancedMaterialEffectInstance::AdvancedMaterialEffectInstance(IRenderEffect& effect, unsigned id)
    : AFragmentEffectInstance(effect, id) {}

AdvancedMaterialEffectInstance::AdvancedMaterialEffectInstance(const AdvancedMaterialEffectInstance& other)
    : AFragmentEffectInstance(other),
      NetObjectCountImpl<AdvancedMaterialEffectInstance>(other),
      mCutoutIsTransparent(other.mCutoutIsTransparent) {
    Asset(other.mAsset);
}

AdvancedMaterialEffectInstance::~AdvancedMaterialEffectInstance() {
    Asset(nullptr);
}

void AdvancedMaterialEffectInstance::Asset(halvex::platform::assets::IAssetInstance* asset) {
    HoldAsset(mAsset, asset);
}

bool AdvancedMaterialEffectInstance::IsTransparent(const ADrawContext& context,
                                                   const vec4<float>* color) const {
    const AdvancedMaterialNameTable& n = AdvancedMaterialNames();
    const ParameterValues& values = Values();
    const AParameterSet& parameters = values.Parameters();
    if (EffectInstance::IsTransparent(context, color)) {
        return true;
    }
    // A level or cut-out without its literal parameter comes from a map or fragment and cannot be known here.
    const int level = parameters.IndexOfName(n.TransparencyLevel);
    if (level < 0 || values.AsFloat(level) > 0.0f) {
        return true;
    }
    const int cutout = parameters.IndexOfName(n.cutout);
    if (cutout >= 0 ? values.AsFloat(cutout) < 1.0f : mCutoutIsTransparent) {
        return true;
    }
    const float alpha = color ? color->w : context.ExtraColorAndAlpha().w;
    return alpha < 1.0f;
}

bool AdvancedMaterialEffectInstance::HasCutoutMap() const {
    // From the values as they are now: a remembered answer goes stale when a map is set and the values are
    // cleaned before anyone asks.
    const int map = Values().Parameters().IndexOfName(AdvancedMaterialNames().Cutout_map);
    return map >= 0 && Values().AsTexture(map) != nullptr;
}

} // namespace Vyr::Devices
