/*
 * Reads a GLSL effect in two phases. The first goes through the top-level items and collects
 * parameters, structures and techniques in the description, and shaders, pipelines and shared code
 * in an outline. The second resolves names, which may refer to things declared further down, and
 * then has a `GLSLWriter` supply the shader names and write each pass. The outline views the
 * tokens it was read from, so they must stay alive until the reading is done. Text that does not
 * fit throws a `SyntaxError`.
 */
#include "common/effect_text/glsl/GLSLReader.h"

#include "common/effect_text/DeclarationReader.h"
#include "common/effect_text/glsl/GLSLWriter.h"

#include <algorithm>
#include <utility>

namespace Vyr::Devices::EffectText {
namespace {

using namespace GLSLOutline;

constexpr int kMaxPatchSize = 32;
constexpr std::size_t kMaxPasses = 256;

// Both in the order of EStage.
constexpr std::string_view kStageKeywords[] = {"VertexShader", "TessControlShader", "TessEvaluationShader",
                                               "GeometryShader", "PixelShader"};
constexpr std::string_view kScopes[] = {"vertex", "tesscontrol", "tesseval", "geometry", "pixel"};

constexpr std::string_view kInterpolations[] = {"flat", "noperspective", "centroid"};
constexpr std::string_view kPrecisions[] = {"highp", "mediump", "lowp"};
constexpr std::string_view kDomains[] = {"triangles", "quads", "isolines"};
constexpr std::string_view kSpacings[] = {"equal_spacing", "fractional_even_spacing",
                                          "fractional_odd_spacing"};
constexpr std::string_view kWindings[] = {"cw", "ccw"};

/// Steps over the next token if it is one of the keywords, and tells which.
std::optional<std::size_t> AcceptAnyOf(TokenCursor& cursor, std::span<const std::string_view> keywords) {
    // Compares whole tokens, so a keyword that begins another one cannot be mistaken for it.
    for (std::size_t i = 0; i < keywords.size(); ++i) {
        if (cursor.Accept(keywords[i])) {
            return i;
        }
    }
    return std::nullopt;
}

std::size_t ExpectAnyOf(TokenCursor& cursor, std::span<const std::string_view> keywords) {
    if (const auto index = AcceptAnyOf(cursor, keywords)) {
        return *index;
    }
    std::string choices;
    for (const std::string_view keyword : keywords) {
        // Builds a list such as "'triangles', 'quads' or 'isolines'" for the message.
        choices += (choices.empty() ? "" : keyword == keywords.back() ? " or " : ", ") + Quoted(keyword);
    }
    cursor.FailExpecting(choices);
}

/// A shader's name is an effect's key, which need not be an identifier.
std::string ReadShaderName(TokenCursor& cursor) {
    // Joins the tokens without blanks, so "A / B" and "A/B" are one name. Declarations and passes
    // both read names here and therefore agree.
    std::string name;
    while (!cursor.AtEnd() && cursor.Peek() != "{" && cursor.Peek() != ";" && cursor.Peek() != "}") {
        name += cursor.Next().text;
    }
    if (name.empty()) {
        cursor.FailExpecting("a shader's name");
    }
    return name;
}

/// Steps over one top-level piece of GLSL: up to a semicolon, or to the end of a function's body.
Declaration ReadDeclaration(TokenCursor& cursor) {
    const std::size_t start = cursor.Position();
    // The first stop tells the forms apart. "float f(" stops at the bracket with the head "float
    // f", so it is a function named f; "const float k = f(1);" stops at the equals sign and is
    // none.
    const TokenSpan head = cursor.Until({"{", ";", "=", "("});
    Declaration declaration;
    // A function needs a type and a name before the bracket. "layout(" opens a qualifier, so that
    // declaration is read up to its semicolon.
    if (cursor.Peek() == "(" && head.size() >= 2 && head.back().IsIdentifier() && head.back() != "layout") {
        declaration.function = head.back().text;
        cursor.Enclosed("(");
        // A prototype ends here; otherwise a body must follow.
        if (!cursor.Accept(";")) {
            cursor.Enclosed("{");
        }
    } else {
        // `Until` passes over braces, so the semicolons within a block do not end the declaration.
        cursor.Until({";"});
        cursor.Expect(";");
    }
    declaration.tokens = cursor.Since(start);
    return declaration;
}

// Serves one text only, since `Read` moves the description out.
class Reader : private DeclarationReader {
public:
    EffectDescription Read(TokenSpan text) {
        mEffect.language = ELanguage::GLSL;
        for (TokenCursor cursor(text); !cursor.AtEnd();) {
            ReadItem(cursor);
        }
        // Waits until the whole text is read, because a sampler may name a texture declared after
        // it.
        CheckSamplers();
        ResolveShaders();
        // Comes before the writer is made, so that the writer is given the completed outline.
        GatherSharedCode();

        const GLSLWriter writer(mText, text, mEffect);
        for (Parameter& parameter : mEffect.parameters) {
            parameter.shaderName = writer.Rename(parameter.name);
        }
        for (Structure& structure : mEffect.structures) {
            for (Variable& member : structure.members) {
                member.shaderName = writer.Rename(member.name);
            }
        }
        // `ReadTechnique` adds one pipeline with each pass, so walking the passes in the same
        // order pairs them up. Adding either alone would shift all later pairs.
        auto pipeline = mPipelines.begin();
        for (Technique& technique : mEffect.techniques) {
            for (Pass& pass : technique.passes) {
                CompletePass(*pipeline++, writer, pass);
            }
        }
        return std::move(mEffect);
    }

private:
    struct Qualifiers {
        std::string_view interpolation;
        // The scope of a uniform that names none.
        EStage scope = EStage::Pixel;
    };

    void ReadItem(TokenCursor& cursor) {
        // Takes up the semicolon that may follow the closing brace of a shader or an attribute
        // block, whose readers do not ask for one.
        if (cursor.Accept(";")) {
            return;
        }
        if (cursor.Peek().kind == ETokenKind::Directive) {
            ReadDirective(cursor.Next());
        } else if (cursor.Accept("attribute")) {
            ReadAttributeBlock(cursor);
        } else if (cursor.Accept("struct")) {
            ReadStructure(cursor);
        } else if (cursor.Accept("uniform")) {
            ReadUniforms(cursor);
        } else if (cursor.Accept("GLSLShader")) {
            ReadShader(cursor);
        } else if (cursor.Accept("patchsize")) {
            ReadPatchSize(cursor);
        } else if (cursor.Accept("tesparams")) {
            ReadTessParameters(cursor);
        } else if (cursor.Accept("technique")) {
            ReadTechnique(cursor);
        } else {
            // Whatever no keyword claims must be plain GLSL, so this branch has to stay last.
            ReadLooseCode(cursor);
        }
    }

    // Every shader is compiled as version 450, which covers all that a `#version` line can ask for.
    void ReadDirective(const Token& directive) {
        // A directive is a single token, so its text without the "#" is split again here.
        const TokenList words = Tokenize(directive.text.substr(1), directive.where.file);
        // Peeking through a cursor gives an empty name for a bare "#", where indexing the empty
        // list would be out of bounds.
        const std::string_view name = TokenCursor(words).Peek().text;
        if (name == "version" || name == "pragma") {
            return;
        }
        // The size is tested first, which makes the indexing here and below valid.
        if (name != "extension" || words.size() != 4 || words[2] != ":") {
            throw SyntaxError{directive.where, Quoted(directive.text) + " is no directive of an effect"};
        }
        // "#extension NAME : true" is stored as "NAME : enable"; other behaviours are kept as
        // written.
        const std::string_view behaviour = words[3] == "true" ? "enable" : words[3].text;
        mText.extensions.push_back(std::string(words[1].text).append(" : ").append(behaviour));
    }

    // Accepts the words in any order and number. The last interpolation and the last scope win,
    // and precisions are stepped over without being kept.
    static Qualifiers ReadQualifiers(TokenCursor& cursor) {
        Qualifiers qualifiers;
        for (;;) {
            if (const auto interpolation = AcceptAnyOf(cursor, kInterpolations)) {
                qualifiers.interpolation = kInterpolations[*interpolation];
            } else if (const auto scope = AcceptAnyOf(cursor, kScopes)) {
                qualifiers.scope = static_cast<EStage>(*scope);
            } else if (!AcceptAnyOf(cursor, kPrecisions)) {
                return qualifiers;
            }
        }
    }

    Type ReadType(TokenCursor& cursor) const {
        const Token& name = cursor.ExpectIdentifier("a type");
        if (const std::optional<Type> type = FindType(name.text)) {
            return *type;
        }
        throw SyntaxError{name.where, Quoted(name.text) + " is not a type"};
    }

    std::vector<Attribute> ReadMembers(TokenCursor& cursor) const {
        std::vector<Attribute> members;
        // The loop's step demands the semicolon, so the last declaration needs one too. "flat int
        // a, b;" gives two members that share the type and the interpolation.
        for (TokenCursor body = cursor.Enclosed("{"); !body.AtEnd(); body.Expect(";")) {
            const Qualifiers qualifiers = ReadQualifiers(body);
            const Type type = ReadType(body);
            do {
                // Taken before the declarator is read, while the cursor still stands at its start.
                const Location where = body.Peek().where;
                members.push_back({ReadDeclarator(body, type), where, qualifiers.interpolation});
            } while (body.Accept(","));
        }
        return members;
    }

    // Generated text declares a block once for the stage that writes it and again for the one that reads it.
    void ReadAttributeBlock(TokenCursor& cursor) {
        // Finds the block's earlier members if there are any and makes an empty block otherwise,
        // so repeated declarations add up.
        auto& block = mText.attributeBlocks[std::string(cursor.ExpectIdentifier("a block's name").text)];
        for (const Attribute& member : ReadMembers(cursor)) {
            MergeAttribute(member, block);
        }
    }

    void ReadStructure(TokenCursor& cursor) {
        const Token& name = cursor.ExpectIdentifier("a structure's name");
        const std::vector<Attribute> members = ReadMembers(cursor);
        cursor.Expect(";");
        // Copies only the `Variable` part of each member. The location is stored only if the
        // structure was added, which keeps both lists in step.
        if (AddStructure({std::string(name.text), {members.begin(), members.end()}}, name.where)) {
            mText.structureLocations.push_back(name.where);
        }
    }

    void ReadUniforms(TokenCursor& cursor) {
        const Qualifiers qualifiers = ReadQualifiers(cursor);
        const Type type = ReadType(cursor);
        if (type.base == EBaseType::Double) {
            cursor.Fail("a uniform cannot have double precision");
        }
        do {
            const Location where = cursor.Peek().where;
            Parameter parameter;
            // Assigns only the base part and leaves the other fields of the parameter alone.
            static_cast<Variable&>(parameter) = ReadDeclarator(cursor, type);
            parameter.scope = qualifiers.scope;
            if (cursor.Accept("=")) {
                ReadDefault(cursor, parameter);
            }
            if (parameter.arraySize == kUnsized) {
                throw SyntaxError{where, "the array " + Quoted(parameter.name) + " needs a size"};
            }
            // A location without its parameter would shift the indices by which `CheckSamplers`
            // places its messages.
            if (AddParameter(std::move(parameter), where)) {
                mText.parameterLocations.push_back(where);
            }
        } while (cursor.Accept(","));
        cursor.Expect(";");
    }

    void ReadDefault(TokenCursor& cursor, Parameter& parameter) const {
        // Of a sampler's state block only the texture is kept.
        if (parameter.type.base == EBaseType::Sampler) {
            cursor.Expect("sampler_state");
            parameter.texture = ReadSamplerTexture(cursor.Enclosed("{"));
            return;
        }
        const Location where = cursor.Peek().where;
        // Commas within brackets do not stop this: in "vec2(1, 2), b" the value is "vec2(1, 2)".
        const TokenSpan value = cursor.Until({",", ";"});
        // Any other default has been stepped over and is ignored.
        if (parameter.type.IsNumeric()) {
            parameter.defaultValue = ReadValue(value, where, parameter);
        }
    }

    void ReadPatchSize(TokenCursor& cursor) {
        // The size is the one token after the keyword, from 1 to 32. It holds for each shader that
        // follows until another `patchsize` replaces it.
        const std::size_t start = cursor.Position();
        const Location where = cursor.Next().where;
        mPatchSize = ReadInteger(cursor.Since(start), where, 1, kMaxPatchSize, "the patch size");
    }

    void ReadTessParameters(TokenCursor& cursor) {
        TokenCursor list = cursor.Enclosed("(");
        ExpectAnyOf(list, kDomains);
        list.Expect(",");
        ExpectAnyOf(list, kSpacings);
        list.Expect(",");
        ExpectAnyOf(list, kWindings);
        if (!list.AtEnd()) {
            list.FailExpecting("')'");
        }
        // Keeps the checked list as written, such as "triangles, equal_spacing, ccw", for the next
        // shader to take.
        mTessLayout = Spell(list.Since(0));
        cursor.Expect(";");
    }

    void ReadShader(TokenCursor& cursor) {
        const Location where = cursor.Peek().where;
        Shader shader;
        shader.name = ReadShaderName(cursor);
        if (FindShader(shader.name)) {
            throw SyntaxError{where, "there is already a shader " + Quoted(shader.name)};
        }
        // The patch size is copied and stays in force, while the tessellation layout is moved out
        // and so reaches this shader alone.
        shader.patchSize = mPatchSize;
        shader.tessLayout = std::exchange(mTessLayout, {});

        // Marks the declarations between the two directives; outside them it is empty and the
        // declaration belongs to no stage in particular.
        std::optional<EStage> onlyFor;
        for (TokenCursor body = cursor.Enclosed("{"); !body.AtEnd();) {
            if (body.Accept("#geometryshader")) {
                onlyFor = EStage::Geometry;
            } else if (body.Accept("#endshader")) {
                onlyFor.reset();
            } else if (body.Peek().kind == ETokenKind::Directive) {
                // An extension named in a shader goes into the list for the whole text.
                ReadDirective(body.Next());
            } else if (!body.Accept(";")) {
                Declaration& declaration = shader.declarations.emplace_back(ReadDeclaration(body));
                declaration.stage = onlyFor;
                shader.hasMain |= declaration.function == "main";
            }
        }
        mShaders.push_back(std::move(shader));
    }

    void ReadLooseCode(TokenCursor& cursor) {
        if (!cursor.Peek().IsIdentifier()) {
            cursor.FailExpecting("a declaration");
        }
        const Declaration declaration = ReadDeclaration(cursor);
        // Constants are kept as code as well; what follows only reads their value in addition.
        mText.sharedCode.push_back(declaration);

        TokenCursor constant(declaration.tokens);
        // After "const" the next tokens must be a type, a name and "=". Arrays and constants with
        // a further qualifier do not match and remain plain code.
        if (!constant.Accept("const") || constant.Peek(2) != "=") {
            return;
        }
        const Type type = ReadType(constant);
        Variable variable = ReadDeclarator(constant, type);
        constant.Expect("=");
        // In a list, only the first constant is remembered, because the value ends at the comma.
        RememberConstant(std::move(variable), constant.Until({",", ";"}));
    }

    void ReadTechnique(TokenCursor& cursor) {
        Technique& technique = mEffect.techniques.emplace_back();
        technique.name = cursor.ExpectIdentifier("a technique's name").text;
        TokenCursor passes = cursor.Enclosed("{");
        // The body runs at least once, so a technique without passes fails at the missing "pass".
        do {
            // The list spans all techniques, so the limit is for the whole effect.
            if (mPipelines.size() == kMaxPasses) {
                passes.Fail("too many passes");
            }
            passes.Expect("pass");
            const Token& name = passes.ExpectIdentifier("a pass's name");
            technique.passes.emplace_back().name = name.text;
            mPipelines.push_back(ReadPipeline(passes.Enclosed("{"), name.where));
        } while (!passes.AtEnd());
    }

    static Pipeline ReadPipeline(TokenCursor cursor, Location where) {
        Pipeline pipeline;
        while (!cursor.AtEnd()) {
            Stage stage;
            stage.where = cursor.Peek().where;
            // The keyword's index is also the slot in the pipeline, so stages can be written in
            // any order: `PixelShader` is index 4.
            const std::size_t kind = ExpectAnyOf(cursor, kStageKeywords);
            TokenCursor ends = cursor.Enclosed("(");
            stage.in = ReadStageEnd(ends, "in");
            ends.Expect(",");
            stage.out = ReadStageEnd(ends, "out");
            if (!ends.AtEnd()) {
                ends.FailExpecting("')'");
            }
            cursor.Expect("=");
            stage.shaderName = ReadShaderName(cursor);
            cursor.Expect(";");
            // Tested before the slot is filled, since a second stage of a kind would silently
            // replace the first.
            if (pipeline[kind]) {
                throw SyntaxError{stage.where,
                                  "this pass already has a " + std::string(kStageKeywords[kind])};
            }
            pipeline[kind] = std::move(stage);
        }
        // These two checks wait for the loop to end because the stages have no fixed order.
        // `CompletePass` relies on the vertex stage being there.
        if (!StageOf(pipeline, EStage::Vertex)) {
            throw SyntaxError{where, "this pass has no VertexShader"};
        }
        if (StageOf(pipeline, EStage::Hull).has_value() != StageOf(pipeline, EStage::Domain).has_value()) {
            throw SyntaxError{where, "this pass needs both tessellation stages or neither"};
        }
        return pipeline;
    }

    static StageEnd ReadStageEnd(TokenCursor& cursor, std::string_view direction) {
        cursor.Expect(direction);
        StageEnd end;
        end.block = cursor.ExpectIdentifier("a block's name").text;
        // The instance name is optional and stays empty when the comma or the bracket follows the
        // block.
        if (cursor.Peek().IsIdentifier()) {
            end.instance = cursor.Next().text;
        }
        return end;
    }

    // The pointer is good only until another shader is added, as that may move the list.
    // `ResolveShaders` keeps such pointers, so it has to run after all shaders are read.
    const Shader* FindShader(std::string_view name) const {
        const auto found = std::ranges::find(mShaders, name, &Shader::name);
        return found == mShaders.end() ? nullptr : &*found;
    }

    void CheckSamplers() const {
        // Counts along with the parameters, because `parameterLocations` has one entry for each of
        // them in the same order.
        for (std::size_t i = 0; const Parameter& sampler : mEffect.parameters) {
            const Parameter* const texture = mEffect.FindParameter(sampler.texture);
            if (!sampler.texture.empty() && !(texture && texture->type.IsTexture())) {
                throw SyntaxError{mText.parameterLocations[i],
                                  "there is no texture " + Quoted(sampler.texture)};
            }
            ++i;
        }
    }

    void ResolveShaders() {
        for (Pipeline& pipeline : mPipelines) {
            for (std::optional<Stage>& stage : pipeline) {
                if (!stage) {
                    continue;
                }
                stage->shader = FindShader(stage->shaderName);
                // A shader without a main only contributes shared code, so a stage cannot use it.
                if (!stage->shader || !stage->shader->hasMain) {
                    throw SyntaxError{stage->where,
                                      "there is no shader " + Quoted(stage->shaderName) + " with a main"};
                }
            }
            // The loop above has set the shader of each stage present, so it can be dereferenced
            // here. Zero means that no `patchsize` came before the shader.
            if (const auto& hull = StageOf(pipeline, EStage::Hull); hull && hull->shader->patchSize == 0) {
                throw SyntaxError{hull->where, "no patchsize precedes " + Quoted(hull->shaderName)};
            }
        }
    }

    // A block with a main that no pass names belongs to another variant of the effect, and is not shared.
    void GatherSharedCode() {
        for (const Shader& shader : mShaders) {
            if (!shader.hasMain) {
                mText.sharedCode.insert(mText.sharedCode.end(), shader.declarations.begin(),
                                        shader.declarations.end());
            }
        }
        // All declarations view the same token array, so ordering by address restores the order of
        // the text. GLSL needs a name declared before its use, and the appended shader blocks
        // would otherwise follow all loose code.
        std::ranges::sort(mText.sharedCode, {}, [](const Declaration& code) { return code.tokens.data(); });
    }

    void CompletePass(const Pipeline& pipeline, const GLSLWriter& writer, Pass& pass) const {
        // `ReadPipeline` has made sure of the vertex stage. A block that the text leaves out gives
        // no inputs.
        for (const Attribute& input : mText.Attributes(StageOf(pipeline, EStage::Vertex)->in.block)) {
            AddVertexInputs(input, input.where, pass.vertexInputs);
        }
        writer.WritePass(pipeline, pass);
    }

    Text mText;
    std::vector<Shader> mShaders;
    // Also counted against `kMaxPasses`.
    std::vector<Pipeline> mPipelines; // one for each pass of each technique
    // Zero until the first `patchsize`, which `ResolveShaders` takes as missing.
    int mPatchSize = 0;
    // Waits here between a `tesparams` and the next shader, which empties it.
    std::string mTessLayout;
};

} // namespace

EffectDescription ReadGLSLEffect(TokenSpan text) {
    return Reader().Read(text);
}

} // namespace Vyr::Devices::EffectText
