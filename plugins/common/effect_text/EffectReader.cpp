/*
 * Turns effect text into a ReadResult: preprocess, choose a reader, and convert any SyntaxError to
 * a message. ReadEffect handles a text with its own techniques, while ReadStages builds a
 * technique "Main" by merging one HLSL text per stage. Both run inside Attempt, which owns the
 * SourceStore for the call.
 */
#include "common/effect_text/EffectReader.h"

#include "common/effect_text/HLSLReader.h"
#include "common/effect_text/glsl/GLSLReader.h"
#include "common/effect_text/preprocessor/Preprocessor.h"

#include <algorithm>

namespace Vyr::Devices::EffectText {
namespace {

/// Runs `read`, which gives an effect or throws a `SyntaxError`.
template <class Read>
ReadResult Attempt(Read read) {
    // It stands outside the try block because the handler still needs it to turn the error's file
    // into a path.
    SourceStore store;
    try {
        return {read(store), {}};
    } catch (const SyntaxError& error) {
        const std::string& path = store.Path(error.where.file);
        return {std::nullopt, (path.empty() ? "line " : path + ", line ") + std::to_string(error.where.line) +
                                  ": " + error.message};
    }
}

EffectDescription ReadHLSLEffect(TokenSpan tokens) {
    HLSLReader reader;
    reader.Read(tokens);
    return reader.TakeEffect();
}

void AddStage(const StageText& stage, TokenSpan tokens, EffectDescription& effect) {
    // Each stage gets a reader of its own, so its typedefs, constants and functions are unknown to
    // the others.
    HLSLReader reader;
    reader.Read(tokens);
    std::vector<Pass>& passes = effect.techniques.front().passes;
    for (std::size_t pass = 0; pass < stage.entryPoints.size(); ++pass) {
        // Passes are added when a stage has more entry points than those before it. Two vertex and
        // three pixel entry points make P0, P1 and P2, the last without vertex inputs.
        if (pass == passes.size()) {
            // Not "P" + the number: at -O3 g++ 12 warns of an overlap in that, which cannot happen.
            std::string& name = passes.emplace_back().name;
            name = std::to_string(pass);
            name.insert(name.begin(), 'P');
        }
        // This has to come before TakeEffect, since VertexInputsOf looks up structures in the
        // reader's effect.
        if (stage.stage == EStage::Vertex && !stage.entryPoints[pass].empty()) {
            passes[pass].vertexInputs = reader.VertexInputsOf(stage.entryPoints[pass], {});
        }
    }

    // Stages share their headers; what an earlier one declared stands.
    EffectDescription declared = reader.TakeEffect();
    // Unlike in AddStructure, a different declaration of the same name is no error here.
    for (Structure& structure : declared.structures) {
        if (!effect.FindStructure(structure.name)) {
            effect.structures.push_back(std::move(structure));
        }
    }
    for (Parameter& parameter : declared.parameters) {
        if (!effect.FindParameter(parameter.name)) {
            effect.parameters.push_back(std::move(parameter));
        }
    }
}

} // namespace

ReadResult ReadEffect(std::string_view text, const ReadOptions& options) {
    return Attempt([&](SourceStore& store) {
        const TokenList tokens = Preprocess(text, options, store);
        const bool isGLSL = std::ranges::find(tokens, "GLSLShader", &Token::text) != tokens.end();
        EffectDescription effect = isGLSL ? ReadGLSLEffect(tokens) : ReadHLSLEffect(tokens);
        if (effect.techniques.empty()) {
            // What is missing would come at the end, so the last token gives the line.
            throw SyntaxError{tokens.empty() ? Location() : tokens.back().where,
                              "the effect has no technique"};
        }
        return effect;
    });
}

ReadResult ReadStages(std::span<const StageText> stages, const ReadOptions& options) {
    return Attempt([&](SourceStore& store) {
        store.AddFile(options.path);
        EffectDescription effect;
        // AddStage takes the front technique without a check, so it must exist before the loop.
        effect.techniques.emplace_back().name = "Main";
        for (const StageText& stage : stages) {
            AddStage(stage, Preprocess(stage.text, options, store), effect);
        }
        // An empty entry point name still makes a pass, so this fails only if every stage's list
        // is empty.
        if (effect.techniques.front().passes.empty()) {
            throw SyntaxError{{}, "no stage has an entry point"};
        }
        return effect;
    });
}

} // namespace Vyr::Devices::EffectText
