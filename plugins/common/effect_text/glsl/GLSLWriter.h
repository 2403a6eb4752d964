#pragma once

#include "common/effect_text/glsl/GLSLOutline.h"

#include <unordered_set>

namespace Vyr::Devices::EffectText {

/// Turns the passes of a ".vyrfx" text into shaders that a GLSL 4.50 core compiler takes.
class GLSLWriter {
public:
    /// `tokens` is the whole text. All three must outlive the writer.
    GLSLWriter(const GLSLOutline::Text& text, TokenSpan tokens, const EffectDescription& effect);

    /// Fills in the pass's sources and what they say about clipping and point size.
    void WritePass(const GLSLOutline::Pipeline& pipeline, Pass& pass) const;

    /// What a variable or a type is called in the shaders. The effect grammar takes names that GLSL reserves,
    /// and uniforms named like a function that is called.
    std::string Rename(std::string_view name) const;

private:
    class StageWriter;

    const GLSLOutline::Text& mText;
    const EffectDescription& mEffect;
    std::unordered_set<std::string_view> mClashingUniforms;
};

} // namespace Vyr::Devices::EffectText
