/*
 * Turns the texts of a built-in effect into source records and moves an instance's values into the
 * variant that draws it. `SourcesFor` gets the text of a dialect from `ShaderTexts::For` and wraps
 * it in one record, or in one for each stage. The free functions answer questions about a draw
 * context while keys and transparency are worked out.
 */
#include "effects/builtin/BuiltInProgram.h"

#include "vyr/effects/EffectDrawContext.h"
#include "vyr/objects/math/Plane.h"
#include "vyr/system/VirtualDevice.h"

namespace Vyr::Devices {

namespace {

std::string_view FirstOf(std::string_view preferred, std::string_view fallback) {
    return preferred.empty() ? fallback : preferred;
}

ShaderSource MakeSource(std::string_view text, const char* name, EShaderSourceKind kind, EShaderType stage) {
    ShaderSource source;
    source.Text = text.data();
    // A `string_view` need not end in a null character, so the length goes along with the pointer.
    source.Length = static_cast<int>(text.size());
    source.Name = InternA(name);
    source.Kind = kind;
    source.Stage = stage;
    return source;
}

} // namespace

std::string_view ShaderTexts::For(EShaderDialect dialect) const {
    using enum EShaderDialect;
    const std::string_view own = dialect == GLSL         ? glsl
                                 : dialect == Direct3D12 ? direct3D12
                                 : dialect == Direct3D11 ? FirstOf(direct3D11, direct3D10)
                                 : dialect == Direct3D10 ? direct3D10
                                                         : direct3D9;
    // A dialect without a text of its own borrows the first non-empty one of Direct3D 9, 10 and
    // 12, in that order. With no GLSL text and only a Direct3D 10 one, GLSL gets the latter.
    return FirstOf(own, FirstOf(direct3D9, FirstOf(direct3D10, direct3D12)));
}

std::vector<ShaderSource> BuiltInProgram::SourcesFor(EShaderDialect dialect) const {
    const std::string_view text = texts.For(dialect);
    // This compares addresses, not characters: what counts is which text `For` has picked. Another
    // dialect that has fallen back to the Direct3D 12 text gets the stage records too.
    if (stages.empty() || text.data() != texts.direct3D12.data()) {
        return {MakeSource(text, name, EShaderSourceKind::Effect, wholeEffectStage)};
    }
    std::vector<ShaderSource> sources;
    for (const Stage& stage : stages) {
        sources.push_back(MakeSource(text, stagesName, EShaderSourceKind::Stage, stage.type));
        if (stage.entryName) {
            sources.back().EntryNames.Add(InternA(stage.entryName));
        }
    }
    return sources;
}

bool HasEnabledClipPlane(const ADrawContext* context) {
    const APlaneSetBase* planes = context ? EffectView(*context).ClippingPlanes() : nullptr;
    return planes && planes->EnabledMask() != 0;
}

const ARasterizerState* BoundRasterizerState(const ADrawContext* context) {
    return context && EffectView(*context).HasVirtualDevice()
               ? EffectView(*context).VirtualDevice().RasterizerState()
               : nullptr;
}

float ExtraAlpha(const ADrawContext& context, const vec4<float>* color) {
    return color ? color->w : EffectView(context).ExtraColorAndAlpha().w;
}

void ValueTranslator::CopyTexture(int parameter, const TextureSlots& slots) {
    TextureInstance* texture = mSource.AsTexture(parameter);
    if (!IsDue(parameter) && !(texture && texture->IsDirty())) {
        return;
    }
    // Without a texture the slots are still written, with neutral values such as a tint of 1, so
    // that nothing of the previous texture stays in the variant.
    Write(slots.texture, texture);
    Write(slots.sampler, texture ? texture->SamplerState() : nullptr);
    Write(slots.transform, texture ? texture->Transform() : mat4<float>());
    Write(slots.isPresent, texture != nullptr);
    Write(slots.tint, texture ? texture->Brightness() : vec3<float>(1));
    if (texture) {
        // Cleared after the writes, so that the next translation skips the texture unless its
        // parameter is due or it has changed again.
        texture->ClearDirty();
    }
}

} // namespace Vyr::Devices
