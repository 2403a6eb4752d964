/*
 * Writes one GLSL source per stage of a pass by replaying the effect text's tokens under names
 * that GLSL accepts. The GLSLWriter constructor settles once, for the whole text, which uniforms
 * need another name, so that the stages agree. WritePass then makes a StageWriter for each stage
 * present, which first works out the code and names that the stage reaches and then writes
 * declarations ahead of the code. Neighbouring stages are written apart from each other, so each
 * derives their common block from the same merged member list.
 */
#include "common/effect_text/glsl/GLSLWriter.h"

#include "common/effect_text/DeclarationReader.h"
#include "common/effect_text/glsl/GLSLSuppliedFunctions.h"

#include <algorithm>

namespace Vyr::Devices::EffectText {
namespace {

using namespace GLSLOutline;
using NameSet = std::unordered_set<std::string_view>;

// Eight is the least number of clip distances that GLSL 4.50 guarantees.
constexpr int kClipDistances = 8;
constexpr int kMaxBlankLines = 4; // a longer gap gets a #line directive
constexpr std::string_view kDefaultTessLayout = "quads, equal_spacing, ccw";

/// Words that GLSL refuses anywhere.
bool IsReserved(std::string_view name) {
    static const NameSet words = {
        "active", "asm",       "cast",      "class",    "common",  "enum",     "extern",    "external",
        "filter", "fixed",     "goto",      "half",     "inline",  "input",    "long",      "noinline",
        "output", "interface", "public",    "resource", "short",   "sizeof",   "partition", "static",
        "superp", "template",  "namespace", "this",     "typedef", "unsigned", "union",     "using"};
    return words.contains(name);
}

/// Qualifiers that are ordinary words elsewhere, and so make likely names.
bool IsQualifier(std::string_view name) {
    static const NameSet words = {"buffer",   "coherent", "patch",  "precise", "precision",
                                  "restrict", "sample",   "shared", "smooth"};
    return words.contains(name);
}

bool Mentions(TokenSpan tokens, std::string_view name) {
    return std::ranges::find(tokens, name, &Token::text) != tokens.end();
}

/// In the form of `SuppliedFunction::signature`.
std::string SignatureOf(const Declaration& function) {
    TokenCursor cursor(function.tokens);
    cursor.Until({"("});
    std::string signature = std::string(function.function) + '(';
    for (TokenCursor list = cursor.Enclosed("("); !list.AtEnd();) {
        const TokenSpan parameter = list.Until({","});
        // The type stands just before the name, so "in vec3 a" gives vec3. The lists () and (void)
        // have fewer than two tokens and leave the parentheses empty.
        if (parameter.size() >= 2) {
            signature += parameter[parameter.size() - 2].text;
        }
        if (list.Accept(",")) {
            signature += ',';
        }
    }
    return signature + ')';
}

/// The members that two neighbouring stages both declare, in one order, so that they correspond by name.
std::vector<Attribute> MergeInterface(std::span<const Attribute> written, std::span<const Attribute> read) {
    // The producer's members come first. Both stages call this with the same two lists in the same
    // order, which is what gives them the same result.
    std::vector<Attribute> members(written.begin(), written.end());
    for (const Attribute& member : read) {
        MergeAttribute(member, members);
    }
    for (Attribute& member : members) {
        // GLSL demands flat on integer inputs of the pixel stage. It replaces the interpolation
        // that the text gave, and does so in the list that both stages use, so the two sides stay
        // alike.
        if (member.type.IsNumeric() && member.type.base != EBaseType::Float) {
            member.interpolation = "flat";
        }
    }
    return members;
}

/// Shader text in which every piece stands on the line that it has in the effect text.
class SourceBuilder {
public:
    /// A line of our own, which has no place in the effect text.
    void AddLine(std::string_view line) {
        mText.append("\n").append(line);
        // The added line shifts the compiler's line count. Forgetting the place makes the next
        // piece start with a #line directive that sets the count right again.
        mWhere.reset();
    }

    void Add(std::string_view piece, Location where) {
        const int gap = mWhere && mWhere->file == where.file ? where.line - mWhere->line : -1;
        if (gap < 0 || gap > kMaxBlankLines) {
            mText += "\n#line " + std::to_string(where.line) + ' ' + std::to_string(where.file) + '\n';
        } else {
            // A gap of 0 still appends one character, so that neighbouring tokens such as "float"
            // and "x" do not run together.
            mText.append(static_cast<std::size_t>(std::max(gap, 1)), gap == 0 ? ' ' : '\n');
        }
        mText += piece;
        mWhere = where;
    }

    std::string Take() { return std::move(mText) + '\n'; }

private:
    // GLSL wants #version ahead of everything else, so the text starts with it and each addition
    // puts its separator in front of itself.
    std::string mText = "#version 450 core";
    std::optional<Location> mWhere;
};

} // namespace

/// Writes one stage of one pass.
class GLSLWriter::StageWriter {
public:
    // The pipeline must have this stage, since its entry is dereferenced here. The names are
    // collected at once, so Uses can answer before Write has run.
    StageWriter(const GLSLWriter& writer, const Pipeline& pipeline, EStage kind)
        : mWriter(writer),
          mText(writer.mText),
          mPipeline(pipeline),
          mKind(kind),
          mStage(*StageOf(pipeline, kind)) {
        SelectCode();
    }

    bool Uses(std::string_view name) const { return mUsedNames.contains(name); }
    // Any mention counts as writing, even a read of an earlier stage's distances. In the pixel
    // stage the variable is an input, so it is left out.
    bool WritesClipDistances() const { return mKind != EStage::Pixel && Uses("gl_ClipDistance"); }

    // With vertex, geometry and pixel stages this holds for geometry alone. The pixel stage is
    // ruled out first because no stage follows it.
    bool FeedsRasterizer() const { return mKind != EStage::Pixel && Neighbour(+1) == EStage::Pixel; }

    // The order matters: #extension lines must precede other code, and GLSL wants structures,
    // uniforms and functions declared before their first use. The text is moved out at the end, so
    // this can run only once.
    std::string Write() {
        WritePreamble();
        WriteSuppliedFunctions();
        WriteStructures();
        WriteUniforms();
        // GLSL allows no blocks for vertex inputs or pixel outputs, so these become single
        // variables with locations. What passes between two stages goes through a block.
        if (mKind == EStage::Vertex) {
            WriteVertexInputs();
        } else {
            WriteInterface(Neighbour(-1), mKind);
        }
        if (mKind == EStage::Pixel) {
            WritePixelOutputs();
        } else {
            WriteInterface(mKind, Neighbour(+1));
        }
        for (const Declaration* const declaration : mCode) {
            WriteCode(*declaration);
        }
        // Translate has renamed the text's main to vyr_main, so the defaults are in place before
        // the effect's own code sets any distance.
        if (ResetsClipDistances()) {
            mSource.AddLine("void main() { vyr_ResetClipDistances(); vyr_main(); }");
        }
        return mSource.Take();
    }

private:
    /// The nearest stage of the pass before (-1) or after (+1) this one. The pixel stage ends every pass,
    /// even one that has no shader for it.
    EStage Neighbour(int step) const {
        EStage kind = mKind;
        do {
            kind = static_cast<EStage>(static_cast<int>(kind) + step);
        } while (kind != EStage::Pixel && !StageOf(mPipeline, kind));
        return kind;
    }

    /// All of the stage's own block, and of the shared functions only those that it reaches: the others may
    /// use what this stage does not have, such as `discard` or another stage's inputs.
    void SelectCode() {
        // Overloads share a name, hence the multimap. If main calls Shade and Shade calls Fresnel,
        // scanning main queues every Shade, and scanning those queues every Fresnel. Matching is
        // by name alone, without regard to parameter types.
        std::multimap<std::string_view, const Declaration*> unreached;
        std::vector<const Declaration*> pending;
        for (const Declaration& shared : mText.sharedCode) {
            // Shared code without a stage belongs to every stage.
            if (shared.stage.value_or(mKind) != mKind) {
                continue;
            }
            // Shared declarations that are not functions are scanned from the start, so the names
            // they mention count as used even if no function refers to them.
            if (shared.function.empty()) {
                pending.push_back(&shared);
            } else {
                unreached.emplace(shared.function, &shared);
            }
            // Functions are listed here before it is known whether they are reached, and dropped
            // later. This keeps the text's order, which GLSL needs for declaration before use.
            mCode.push_back(&shared);
        }
        for (const Declaration& own : mStage.shader->declarations) {
            pending.push_back(&own);
            mCode.push_back(&own);
        }
        while (!pending.empty()) {
            const TokenSpan tokens = pending.back()->tokens;
            pending.pop_back();
            for (const Token& token : tokens) {
                // Each name is followed only the first time it turns up, so functions that mention
                // themselves or each other cannot keep the loop going.
                if (!token.IsIdentifier() || !mUsedNames.insert(token.text).second) {
                    continue;
                }
                for (auto [overload, end] = unreached.equal_range(token.text); overload != end; ++overload) {
                    pending.push_back(overload->second);
                }
            }
        }
        std::erase_if(
            mCode, [&](const Declaration* code) { return !code->function.empty() && !Uses(code->function); });
    }

    // The device enables all clip distances at once, so those that the text leaves alone must clip nothing.
    bool ResetsClipDistances() const { return WritesClipDistances() && mKind != EStage::Hull; }

    void WritePreamble() {
        for (const std::string& extension : mText.extensions) {
            mSource.AddLine("#extension " + extension);
        }
        if (mKind == EStage::Hull) {
            mSource.AddLine("layout(vertices = " + std::to_string(mStage.shader->patchSize) + ") out;");
        }
        if (mKind == EStage::Domain) {
            const std::string& layout = mStage.shader->tessLayout;
            mSource.AddLine("layout(" + (layout.empty() ? std::string(kDefaultTessLayout) : layout) +
                            ") in;");
        }
        // Light passes test depth for equality with what another effect wrote.
        if (mKind != EStage::Pixel && mKind != EStage::Hull) {
            mSource.AddLine("invariant gl_Position;");
        }
        if (ResetsClipDistances()) {
            const std::string count = std::to_string(kClipDistances);
            // The built-in array has no size until it is redeclared, and GLSL needs one before a
            // loop variable may index it.
            mSource.AddLine("out float gl_ClipDistance[" + count + "];");
            mSource.AddLine("void vyr_ResetClipDistances() { for (int i = 0; i < " + count +
                            "; ++i) gl_ClipDistance[i] = 1.0; }");
            if (mKind == EStage::Geometry) {
                // EmitVertex leaves the outputs undefined, so the defaults must be set again for
                // the next vertex. Translate turns the text's calls into calls of this function,
                // while the line written here still reaches the built-in one.
                mSource.AddLine("void vyr_EmitVertex() { EmitVertex(); vyr_ResetClipDistances(); }");
            }
        }
    }

    void WriteSuppliedFunctions() {
        for (const SuppliedFunction& function : SuppliedFunctions()) {
            // The text's own function wins only over the same overload: if it defines
            // lerp(vec3,vec3,float), the float version is still supplied.
            const auto replacesIt = [&](const Declaration* code) {
                return code->function == function.name && SignatureOf(*code) == function.signature;
            };
            // The definitions for the pixel stage would stop another stage from compiling even if
            // nothing called them.
            const bool isAvailable = !function.pixelStageOnly || mKind == EStage::Pixel;
            if (isAvailable && Uses(function.name) && std::ranges::none_of(mCode, replacesIt)) {
                mSource.AddLine(function.definition);
            }
        }
    }

    std::string Declare(const Variable& variable) const {
        // An arraySize of 0 means no array. An int3 named cells with an arraySize of 4 becomes
        // "ivec3 cells[4];".
        const std::string size = variable.arraySize > 0 ? '[' + std::to_string(variable.arraySize) + ']' : "";
        return mWriter.Rename(variable.type.name) + ' ' + mWriter.Rename(variable.name) + size + ';';
    }

    void WriteStructures() {
        for (std::size_t i = 0; const Structure& structure : mWriter.mEffect.structures) {
            std::string members;
            for (const Variable& member : structure.members) {
                if (!member.type.IsTexture()) {
                    members += Declare(member) + ' ';
                }
            }
            if (members.empty()) {
                // GLSL refuses a structure without members, which is what remains when all of them
                // are textures.
                members = "int vyr_unused; ";
            }
            mSource.Add("struct " + mWriter.Rename(structure.name) + " { " + members + "};",
                        mText.structureLocations[i++]);
        }
    }

    // Textures are parameters of the effect only: the shaders see their samplers.
    void WriteUniforms() {
        for (std::size_t i = 0; const Parameter& parameter : mWriter.mEffect.parameters) {
            if (!parameter.type.IsTexture() && Uses(parameter.name)) {
                mSource.Add("uniform " + Declare(parameter), mText.parameterLocations[i]);
            }
            // The index also moves past parameters that are not written, because the locations run
            // parallel to the full list.
            ++i;
        }
    }

    void WriteLocated(const Attribute& member, std::string_view direction, int& location) {
        mSource.Add("layout(location = " + std::to_string(location) + ") " + std::string(direction) + ' ' +
                        Declare(member),
                    member.where);
        // A member takes one location per row and array element: a type of 4 rows in an array of 2
        // moves the next member on by 8.
        location += std::max(member.arraySize, 1) * member.type.rows;
    }

    void WriteVertexInputs() {
        RefuseInstance(mStage.in);
        int location = 0;
        for (const Attribute& input : mText.Attributes(mStage.in.block)) {
            // System values are GLSL built-ins, so they are not declared and use up no location. A
            // position, a system value and a colour of one row each give locations 0 and 1.
            if (!Semantic(input.semantic).IsSystemValue()) {
                WriteLocated(input, "in", location);
            }
        }
    }

    void WritePixelOutputs() {
        RefuseInstance(mStage.out);
        int location = 0;
        for (const Attribute& output : mText.Attributes(mStage.out.block)) {
            // A semantic sets the location by its index, and an output without one follows the
            // previous output. With one row each, index 2 and then no semantic give locations 2
            // and 3.
            if (!output.semantic.empty()) {
                location = Semantic(output.semantic).index;
            }
            WriteLocated(output, "out", location);
        }
    }

    void RefuseInstance(const StageEnd& end) const {
        // The members are plain variables at these ends of the pipeline, so there is no block for
        // an instance name to refer to.
        if (!end.instance.empty()) {
            throw SyntaxError{mStage.where, Quoted(end.block) + " cannot have an instance name here"};
        }
    }

    void WriteInterface(EStage producer, EStage consumer) {
        const auto& reader = StageOf(mPipeline, consumer);
        // The consumer can be a pixel stage without a shader. The block then holds just what the
        // producer writes.
        const auto members = MergeInterface(mText.Attributes(StageOf(mPipeline, producer)->out.block),
                                            mText.Attributes(reader ? reader->in.block : ""));
        if (members.empty()) {
            return;
        }
        const bool isInput = consumer == mKind;
        const StageEnd& end = isInput ? mStage.in : mStage.out;
        // The hull stage sees an array of vertices on both sides. The domain and geometry stages
        // read arrays but write one vertex at a time.
        const bool isPerVertexArray = mKind == EStage::Hull || (isInput && mKind != EStage::Pixel);
        if (isPerVertexArray && end.instance.empty()) {
            throw SyntaxError{mStage.where, Quoted(end.block) + " needs an instance name here"};
        }

        // Both stages must give the block one name, and the two blocks of one stage must differ.
        const std::string name = "vyr_Stage" + std::to_string(static_cast<int>(producer)) + "Output";
        mSource.Add((isInput ? "in " : "out ") + name + " {", members.front().where);
        for (const Attribute& member : members) {
            mSource.Add(std::string(member.interpolation) + ' ' + Declare(member), member.where);
        }
        mSource.Add("} " + std::string(end.instance) + (isPerVertexArray ? "[];" : ";"), mStage.where);
    }

    void WriteCode(const Declaration& declaration) {
        const TokenSpan tokens = declaration.tokens;
        const bool redeclaresClipDistances =
            declaration.function.empty() && Mentions(tokens, "gl_ClipDistance") && !Mentions(tokens, "in");
        // The preamble has already redeclared the array at full size, so the text's own "out float
        // gl_ClipDistance[2];" would be a second declaration. One that contains "in" describes
        // inputs and is kept.
        if (redeclaresClipDistances && ResetsClipDistances()) {
            return;
        }
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            if (tokens[i].kind == ETokenKind::Directive) {
                // A directive must start its own line, whatever came before it.
                mSource.AddLine(tokens[i].text);
            } else {
                mSource.Add(Translate(tokens, i), tokens[i].where);
            }
        }
    }

    std::string Translate(TokenSpan tokens, std::size_t i) const {
        const Token& token = tokens[i];
        // The generator writes a boolean constant as HLSL does: "bool name=1;".
        if ((token == "0" || token == "1") && i >= 3 && tokens[i - 3] == "bool" && tokens[i - 1] == "=" &&
            i + 1 < tokens.size() && tokens[i + 1] == ";") {
            // GLSL does not convert int to bool. Only a lone digit up to the semicolon matches, so
            // "bool on=1;" changes and "bool on=1+n;" does not.
            return token == "1" ? "true" : "false";
        }
        if (!token.IsIdentifier()) {
            return std::string(token.text);
        }
        if ((token == "main" || token == "EmitVertex") && ResetsClipDistances()) {
            return "vyr_" + std::string(token.text);
        }
        const bool isCall = i + 1 < tokens.size() && tokens[i + 1] == "(";
        // Before a parenthesis the name means the function and stays as it is, so fade(fade)
        // becomes fade(vyr_fade). Reserved words are renamed even there, since GLSL would refuse
        // them as function names too.
        if (isCall && mWriter.mClashingUniforms.contains(token.text) && !IsReserved(token.text)) {
            return std::string(token.text);
        }
        // Locals and members that share a renamed uniform's name change as well. They still match
        // their declarations, because Declare applies the same renaming.
        return mWriter.Rename(token.text);
    }

    const GLSLWriter& mWriter;
    const Text& mText;
    const Pipeline& mPipeline;
    EStage mKind;
    const Stage& mStage;
    std::vector<const Declaration*> mCode;
    // Names as the effect text spells them, so lookups must use the spelling from before Rename.
    NameSet mUsedNames;
    SourceBuilder mSource;
};

GLSLWriter::GLSLWriter(const Text& text, TokenSpan tokens, const EffectDescription& effect)
    : mText(text), mEffect(effect) {
    NameSet called;
    for (std::size_t i = 1; i < tokens.size(); ++i) {
        if (tokens[i] == "(") {
            // Definitions count as well as calls, since both put the name before a parenthesis.
            called.insert(tokens[i - 1].text);
        }
    }
    for (const Parameter& parameter : effect.parameters) {
        if (called.contains(parameter.name) || IsQualifier(parameter.name)) {
            mClashingUniforms.insert(parameter.name);
        }
    }
}

std::string GLSLWriter::Rename(std::string_view name) const {
    if (name == "int2" || name == "int3" || name == "int4") {
        return std::string("ivec") + name.back();
    }
    if (IsReserved(name) || mClashingUniforms.contains(name)) {
        return "vyr_" + std::string(name);
    }
    return std::string(name);
}

void GLSLWriter::WritePass(const Pipeline& pipeline, Pass& pass) const {
    for (std::size_t i = 0; i < kStageCount; ++i) {
        if (!pipeline[i]) {
            continue;
        }
        StageWriter stage(*this, pipeline, static_cast<EStage>(i));
        pass.sources[i] = stage.Write();
        if (stage.FeedsRasterizer()) {
            // Only the last stage ahead of the rasterizer decides this. The count is all or none,
            // because the distances that the text does not set are reset to 1.0, which clips
            // nothing.
            pass.clipDistanceCount = stage.WritesClipDistances() ? kClipDistances : 0;
            pass.writesPointSize = stage.Uses("gl_PointSize");
        }
    }
}

} // namespace Vyr::Devices::EffectText
