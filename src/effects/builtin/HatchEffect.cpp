/*
 * Defines the hatch effect and its instance. Both macros of the program come from the draw
 * context, not from the instance's own parameters, which reach the shader as values. Transparency
 * is the opposite case: it rests on the instance's opacity and leaves the context aside.
 */
#include "vyr/effects/builtin/HatchEffect.h"

#include "effects/builtin/BuiltInProgram.h"
#include "shaders/HatchTexts.h"
#include "vyr/effects/EffectDrawContext.h"

namespace Vyr::Devices {

namespace {

// The order is that of the names in `macros` below; a macro's value is its index there.
enum class Macro { LOCAL_VIEWER, FLIP_BACKFACING_NORMALS };

const BuiltInProgram& HatchProgram() {
    static const BuiltInProgram program{.name = "Hatch",
                                        .texts = kHatchTexts,
                                        .macros = {"LOCAL_VIEWER", "FLIP_BACKFACING_NORMALS"},
                                        .parameters = HatchEffect::kParameters};
    return program;
}

} // namespace

// Unlike the other built-in effects it makes no index map of its textures, having none.
HatchEffect::HatchEffect(AVirtualDevice& device) : ABuiltInEffect(device, HatchProgram()) {}

IRenderEffect* HatchEffect::CloneEffect(AVirtualDevice& device) {
    return new HatchEffect(device);
}

ABuiltInEffectInstance* HatchEffect::MakeInstance(unsigned id) {
    return new HatchEffectInstance(*this, id);
}

HatchEffectInstance* HatchEffectInstance::Clone() const {
    return new HatchEffectInstance(*this);
}

SpecializationKey HatchEffectInstance::ComputeSpecializationKey(const ADrawContext* context) const {
    if (!Values().IsDirty()) {
        return {LastKey()};
    }
    SpecializationKey key;
    // With no context to ask, both macros stay undefined and the key is that of the plain variant.
    if (context) {
        const IEffectDrawContext& view = EffectView(*context);
        key.Define(Macro::LOCAL_VIEWER, view.LocalViewerEnabled());
        key.Define(Macro::FLIP_BACKFACING_NORMALS, view.FlipBackFacingNormals());
    }
    return key;
}

bool HatchEffectInstance::IsTransparent(const ADrawContext&, const vec4<float>*) const {
    // The parameters are unnamed because neither the extra alpha of the context nor the given
    // colour plays a part; an opacity of exactly 1 counts as opaque.
    return Opacity() < 1;
}

} // namespace Vyr::Devices
