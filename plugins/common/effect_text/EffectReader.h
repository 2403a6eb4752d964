#pragma once

#include "common/effect_text/EffectDescription.h"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Vyr::Devices::EffectText {

/// A macro that is defined before the text is read.
struct Macro {
    std::string name;
    std::string definition = "1";
};

struct IncludedFile {
    std::string path; ///< Names the file in messages, and is the includer of the files that it includes.
    std::string text;
};

struct ReadOptions {
    std::vector<Macro> macros;
    std::string path; ///< The text's own file, if it has one.
    /// Finds the file that `#include` names in the file `includer`. Without it every `#include` is an error.
    std::function<std::optional<IncludedFile>(std::string_view name, std::string_view includer)> openInclude;
};

/// One HLSL stage of an effect that has no technique text.
struct StageText {
    EStage stage = EStage::Vertex;
    std::string_view text;
    std::vector<std::string> entryPoints; ///< One per pass; an empty name leaves the stage out of that pass.
};

struct ReadResult {
    std::optional<EffectDescription> effect;
    std::string
        error; ///< Without an effect: "line 12: what is wrong", after the file's path if there is one.
    std::string unreadableFile = {}; ///< The effect's own file, when the failure is that it cannot be read.
};

/// Reads a whole effect. A text that has a `GLSLShader` block after its conditionals is ".vyrfx", any other
/// HLSL. An effect has at least one technique. Any bytes are safe to pass, from any thread.
ReadResult ReadEffect(std::string_view text, const ReadOptions& options = {});

/// Reads per-stage HLSL texts as one effect: the parameters of all of them, and one technique "Main".
ReadResult ReadStages(std::span<const StageText> stages, const ReadOptions& options = {});

} // namespace Vyr::Devices::EffectText
