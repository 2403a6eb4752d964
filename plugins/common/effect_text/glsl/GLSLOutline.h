#pragma once

#include "common/effect_text/EffectDescription.h"
#include "common/effect_text/Token.h"

#include <map>
#include <optional>

/// The parts of a ".vyrfx" text that GLSL is written from and that an `EffectDescription` has no place for.
namespace Vyr::Devices::EffectText::GLSLOutline {

/// One top-level GLSL declaration or function definition.
struct Declaration {
    TokenSpan tokens;
    std::string_view function;   ///< The name that it defines or declares, if it is a function.
    std::optional<EStage> stage; ///< Set between `#geometryshader` and `#endshader`.
};

/// A member of an `attribute` block.
struct Attribute : Variable {
    Location where;
    std::string_view interpolation; ///< "flat", "noperspective", "centroid" or nothing.
};

struct Shader {
    std::string name;
    std::vector<Declaration> declarations;
    int patchSize = 0;      ///< 0 when no `patchsize` precedes it.
    std::string tessLayout; ///< What a `tesparams` directly before it holds; else empty.
    bool hasMain = false;
};

/// One end of a stage: `vertOutS VS_OUT`.
struct StageEnd {
    std::string_view block;
    std::string_view instance;
};

struct Stage {
    Location where;
    StageEnd in;
    StageEnd out;
    std::string shaderName;
    const Shader* shader = nullptr;
};

using Pipeline = std::array<std::optional<Stage>, kStageCount>;

inline const std::optional<Stage>& StageOf(const Pipeline& pipeline, EStage stage) {
    return pipeline[static_cast<std::size_t>(stage)];
}

/// Adds a member to a block unless the block has one of its name, which must then have the same type.
void MergeAttribute(const Attribute& member, std::vector<Attribute>& block);

struct Text {
    std::vector<std::string> extensions;
    std::map<std::string, std::vector<Attribute>, std::less<>> attributeBlocks;
    std::vector<Declaration> sharedCode;
    /// In step with the description's lists.
    std::vector<Location> parameterLocations;
    std::vector<Location> structureLocations;

    /// A stage with nothing to take or give may name a block that the text leaves out.
    std::span<const Attribute> Attributes(std::string_view block) const {
        const auto found = attributeBlocks.find(block);
        return found == attributeBlocks.end() ? std::span<const Attribute>() : found->second;
    }
};

} // namespace Vyr::Devices::EffectText::GLSLOutline
