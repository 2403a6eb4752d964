/*
 * Defines an effect with warm and cool colours, and the instance that chooses its variant.
 * `ComputeSpecializationKey` maps the instance's colour and light settings, and one setting of the
 * draw context, to macros. `IsTransparent` reads the same colour settings, so the two have to
 * agree on when the alpha of the vertices counts.
 */
#include "vyr/effects/builtin/GoochEffect.h"

#include "effects/builtin/BuiltInProgram.h"
#include "shaders/GoochTexts.h"
#include "vyr/effects/EffectDrawContext.h"

namespace Vyr::Devices {

namespace {

// The values are places in the `macros` list of `GoochProgram`, so both must keep the same order.
enum class Macro {
    WARM_COOL_COLOR_SOURCE_LITERAL,
    VERTEX_COLORS,
    VERTEX_COLORS_ALPHA,
    EXTRA_COLOR,
    LIGHT_DIR_FROM_SYSTEM,
    FLIP_BACKFACING_NORMALS
};

const BuiltInProgram& GoochProgram() {
    static const BuiltInProgram program{
        .name = "Gooch",
        .texts = kGoochTexts,
        .macros = {"WARM_COOL_COLOR_SOURCE_LITERAL", "VERTEX_COLORS", "VERTEX_COLORS_ALPHA", "EXTRA_COLOR",
                   "LIGHT_DIR_FROM_SYSTEM", "FLIP_BACKFACING_NORMALS"},
        .parameters = GoochEffect::kParameters};
    return program;
}

} // namespace

GoochEffect::GoochEffect(AVirtualDevice& device) : ABuiltInEffect(device, GoochProgram()) {
    // This runs in the body, after the base class has been constructed with the program.
    InitializeTextureIndexMap();
}

IRenderEffect* GoochEffect::CloneEffect(AVirtualDevice& device) {
    return new GoochEffect(device);
}

ABuiltInEffectInstance* GoochEffect::MakeInstance(unsigned id) {
    return new GoochEffectInstance(*this, id);
}

GoochEffectInstance* GoochEffectInstance::Clone() const {
    return new GoochEffectInstance(*this);
}

SpecializationKey GoochEffectInstance::ComputeSpecializationKey(const ADrawContext* context) const {
    const bool vertexColors = VertexColorSource() == GoochEffect::ColorSource::VertexColors;
    SpecializationKey key;
    key.Define(Macro::WARM_COOL_COLOR_SOURCE_LITERAL, WarmCoolColorSourceLiteral());
    key.Define(Macro::VERTEX_COLORS, vertexColors);
    // The alpha flag has an effect only together with vertex colours. If it is set while the
    // source is the extra colour, the key gets `EXTRA_COLOR` alone.
    key.Define(Macro::VERTEX_COLORS_ALPHA, vertexColors && VertexColorAlphaFlag());
    key.Define(Macro::EXTRA_COLOR, VertexColorSource() == GoochEffect::ColorSource::ExtraColor);
    key.Define(Macro::LIGHT_DIR_FROM_SYSTEM, LightDirFromSystem());
    // Without a context the normals are not flipped.
    key.Define(Macro::FLIP_BACKFACING_NORMALS, context && EffectView(*context).FlipBackFacingNormals());
    return key;
}

bool GoochEffectInstance::IsTransparent(const ADrawContext& context, const vec4<float>* color) const {
    // One of three reasons is enough: the opacity, the extra alpha, or vertex colours whose alpha
    // is in use. With an opacity of 1 and a given colour whose `w` is 0.5, the second makes the
    // instance transparent. The vertices themselves are not looked at, so the third holds even if
    // their alpha is 1 throughout.
    return Opacity() < 1 || ExtraAlpha(context, color) < 1 ||
           (VertexColorSource() == GoochEffect::ColorSource::VertexColors && VertexColorAlphaFlag());
}

} // namespace Vyr::Devices
