/*
 * Builds whole shader stages by calling the source generators' Emit methods one after another, as
 * a compiler would, and then has the texts compiled. HLSL texts are preprocessed and handed to
 * glslang; GLSL texts become an effect that is drawn on a quad and compared with a picture
 * computed here. The Emit calls append to one text builder, so their order is the order of the
 * parts in the shader: types and functions have to stand ahead of the entry that uses them. Error
 * texts gather in a second builder and are expected to be empty once a stage is written. The tests
 * themselves add the few statements, attributes and technique blocks that the generators do not
 * write.
 */
#include "common/effect_text/preprocessor/Preprocessor.h"
#include "fragments/compiler/StagePair.h"
#include "support/Glslang.h"
#include "support/PictureTest.h"
#include "support/ShaderTextCheck.h"

namespace Vyr::Test {
namespace {

using namespace Devices;

/// A parameter of every type that has a value text, each with a value of its own.
std::vector<AutoPtr<AParameter>> ValuesOfEveryType(std::string_view prefix, bool withUint) {
    std::vector<AutoPtr<AParameter>> values;
    const auto add = [&](EType type, auto value) {
        // The number is the count of values so far, so the prefix "constant" gives constant0,
        // constant1 and so on. Two lists in one shader need different prefixes, or their names
        // would clash. Leaving out the uint shifts the later numbers down by one.
        AutoPtr<AParameter> p = new AParameter(N(std::string(prefix) + std::to_string(values.size())), type);
        // The C++ type of the argument decides what is stored, so the suffixes in the calls below
        // matter: 4000000000u is unsigned, 0.1f is a float.
        p->Value(value);
        values.push_back(p);
    };
    add(EType::Bool, true);
    add(EType::Int, -7);
    // The GLSL generator reports an error when it has to write a uint value, so the caller
    // decides. 4000000000 lies above 2147483647, the largest int, so a text written as a signed
    // number would not hold it.
    if (withUint) {
        add(EType::Uint, 4000000000u);
    }
    // 0.1 has no exact binary form, and 1e-30 would come out as zero with a fixed handful of
    // decimals.
    add(EType::Float, 0.1f);
    add(EType::Float, 1e-30f);
    add(EType::Float2, vec2<float>(1.0f / 3.0f, -2.0f));
    // Edge values of a float: a zero whose sign can get lost, 2 to the power of 24, above which
    // not every integer can be represented, and the largest finite value.
    add(EType::Float3, vec3<float>(-0.0f, 16777216.0f, 3.4028235e38f));
    add(EType::Color, vec3<float>(0.25f, 0.5f, 1.0f));
    add(EType::Float4, vec4<float>(1.5f, -2.5f, 0.125f, 7.0f));
    add(EType::ColorAlpha, vec4<float>(0.5f, 0.25f, 0.125f, 1.0f));
    add(EType::Int2, vec2<int>(1, -2));
    add(EType::Int3, vec3<int>(3, 4, -5));
    add(EType::Int4, vec4<int>(6, 7, 8, -9));
    add(EType::Box2, _Box2(0.1f, -1.5f, 2.0f, 3.0f));
    return values;
}

/// A pixel stage that declares every value as a constant and as a uniform, and returns a constant colour.
std::string ValuesStage(const BaseSourceGenerator& generator, UStringA* resultSemantic) {
    const bool glsl = generator.Language() == N("GLSL");
    SShaderDesc desc(EShaderType::Pixel);
    desc.name = InternA("PS_Values");
    // GLSL leaves the uint out of its constants, whose values are written as text, but keeps it
    // among the uniforms below.
    for (const AutoPtr<AParameter>& p : ValuesOfEveryType("constant", !glsl)) {
        desc.constants.Add(p);
    }
    for (const AutoPtr<AParameter>& p : ValuesOfEveryType("uniform", true)) {
        desc.globals.Add(p);
    }
    // Opaque green in both languages. The GLSL test compares the drawn picture with that colour,
    // so the two have to change together.
    const AutoPtr<ShadeFragment> colour = MakeShade("colour", {}, {"colour", EType::Float4},
                                                    "float4 colour() { return float4(0.0, 1.0, 0.0, 1.0); }",
                                                    "vec4 colour() { return vec4(0.0, 1.0, 0.0, 1.0); }");
    // The implementation is looked up by renderer, language and version, so one fragment serves
    // HLSL 9, HLSL 10 and GLSL. EmitSubroutines writes what is listed here, and without this entry
    // the call to colour further down would name an undeclared function.
    desc.subroutines.Add(
        static_cast<SourceImplementation*>(
            colour->Implementation(generator.RendererName(), generator.Language(),
                                   generator.LanguageVersion(), ShadeFragment::LATEST_VERSION))
            ->Source(0));
    OutParameter* root = colour->Output(0);
    desc.SetRoot(root);
    StringBuilderA text;
    // GLSL globals go through desc.headerSource and are copied to the text straight away, so in
    // both languages the uniforms end up ahead of whatever EmitSourceHeader writes.
    generator.EmitGlobals(desc, glsl ? desc.headerSource : text, desc.errors);
    if (glsl) {
        text += desc.headerSource.View();
    }
    generator.EmitSourceHeader(desc, nullptr, text);
    generator.EmitSubroutines(desc, text);
    generator.EmitEntryHead(desc, EShaderType::Pixel, root, resultSemantic, text);
    // Called after the entry head, so the constants are written inside the function body.
    generator.EmitConstants(desc, text, desc.errors);
    // The fragment has no inputs, so nothing is written between the start and the end of its call.
    // The result lands in a new local variable, which the tail then hands out as the stage's
    // result.
    generator.EmitCallStart(EShaderType::Pixel, EStatementMode::DeclareLocal, root, nullptr, text,
                            desc.errors);
    generator.EmitCallEnd(root, text);
    generator.EmitEntryTail(EShaderType::Pixel, root, text, desc.errors);
    generator.EmitSourceFooter(desc, nullptr, text);
    // An expectation and not an assertion, because the function returns a value; the caller still
    // gets the text and can show it when compiling fails.
    EXPECT_EQ(desc.errors.View(), "");
    return std::string(text.View());
}

using GeneratedStages = SystemTest;

// Both stages in both dialects; glslang is the only HLSL compiler at hand, so the texts are only compiled.
TEST_F(GeneratedStages, CompileAsHLSL) {
    for (const float version : {9.0f, 10.0f}) {
        SCOPED_TRACE("HLSL " + std::to_string(version));
        const AutoPtr<BaseSourceGenerator> generator = HLSLGenerator(version);
        StagePair stages(*generator);
        const std::string text = stages.HLSL();
        EXPECT_EQ(stages.Errors(), "");
        // The flag is true for version 9 and false for version 10, in step with the generator that
        // wrote the text.
        EXPECT_TRUE(GlslangAccepts(Preprocessed(text, {}), version < 10.0f)) << text;
    }
}

TEST_F(GeneratedStages, TakeValuesOfEveryTypeAsHLSL) {
    for (const float version : {9.0f, 10.0f}) {
        // The temporary generator lives until the end of this statement, which covers the whole of
        // ValuesStage, and the result is a string of its own. The semantic of the colour differs
        // by version: COLOR0 for 9, SV_Target for 10.
        const std::string text =
            ValuesStage(*HLSLGenerator(version), InternA(version < 10.0f ? "COLOR0" : "SV_Target"));
        EXPECT_TRUE(GlslangAccepts(Preprocessed(text, {}), version < 10.0f)) << text;
    }
}

/// A geometry stage that passes each vertex of a triangle on: its stage inputs, the fragments that copy the
/// position and the texture coordinate, and the output structure that the copies feed.
class GeometryPassThrough {
public:
    explicit GeometryPassThrough(bool glsl) {
        desc.name = InternA("GS_Gen");
        // The array size is the number of vertices in the incoming triangle.
        inputs = AddInput(*mSource, "inputs", EType::Struct, 3);
        inputs->StructName("vertOutS");
        inputs->Semantic(N("SV_PATCH"));
        inputs->IsVaryingInput(true);
        // The size is the most vertices that the stage may emit, which the head writes as
        // maxvertexcount; the loop in the tests appends exactly three.
        stream = new OutParameter(mSource, N("stream"), EType::Struct, 3);
        stream->StructName("vertOutS");
        // The description names the kind of stream, just as "line" leads to a LineStream in the
        // generator's own tests.
        stream->Description(N("triangle"));
        mSource->Outputs().Add(stream);
        desc.inputs.Add(inputs);
        // The copies' inputs join the patch in desc.inputs. The tests pass the same list to
        // EmitStructure, so Pc and uv also become members of vertOutS.
        for (const ShadeFragment* copy : {mCopyP.Get(), mCopyUV.Get()}) {
            desc.inputs.Add(copy->Input(0));
            // The index picks the text given to MakeShade: 1 is the HLSL function, 2 the GLSL one.
            desc.subroutines.Add(
                static_cast<SourceImplementation*>(copy->Implementation(glsl ? 2 : 1))->Source(0));
        }
    }

    // Undoes the connections made in Output while the fragments at both ends still exist; the
    // members are destroyed only after this body.
    ~GeometryPassThrough() {
        for (const ShadeFragment* copy : {mCopyP.Get(), mCopyUV.Get()}) {
            FragmentGraph::Disconnect(copy->Output(0));
        }
    }

    /// Writes the output structure, whose whole becomes the root, followed by the stream.
    OutParameter* Output(const BaseSourceGenerator& generator, StringBuilderA& text) {
        AParameterSet members;
        members.Add(new AParameter(N("Pc"), N("SV_Position"), EType::Float4, false));
        members.Add(new AParameter(N("uv"), N("TEXTURE"), EType::Float2, false));
        // The third flag asks for a fragment that stands for the structure, with its members as
        // inputs and the whole as output 0. The connections below count on the order in which the
        // members were added: Pc is input 0, uv is input 1.
        mOutput = generator.EmitStructure(desc, InternA("geometryOutS"), members, true, false, true, false,
                                          false, text, desc.errors);
        FragmentGraph::Connect(mCopyP->Output(0), mOutput->Input(0));
        FragmentGraph::Connect(mCopyUV->Output(0), mOutput->Input(1));
        OutParameter* root = mOutput->Output(0);
        desc.SetRoot(root);
        // The entry head takes its stream parameter from this list, whereas the structure is also
        // passed to it directly as the root.
        desc.roots->Add(stream);
        return root;
    }

    /// The calls of the copies, each into its member of the output structure.
    void WriteMembers(const BaseSourceGenerator& generator, StringBuilderA& text) {
        for (int i = 0; i < 2; ++i) {
            // Follows the connection back from the member to the copy that feeds it, and from
            // there to the copy's single input. Output has to run first, since mOutput is null
            // until then.
            OutParameter* member = mOutput->Input(i)->Connection();
            generator.EmitCallStart(EShaderType::Geometry, EStatementMode::WriteMember, member,
                                    mOutput->Input(i), text, desc.errors);
            // For the second member this gives copyUV( v_stream<uid>[i].uv ). That i is the
            // variable of the generated loop, not the one counting members here.
            generator.EmitInputReference(desc, member->Parent()->Input(0), text, desc.errors);
            generator.EmitCallEnd(member, text);
        }
    }

    SShaderDesc desc{EShaderType::Geometry};
    // This pointer and the next refer to parameters of mSource, so they are valid as long as the
    // object lives.
    InParameter* inputs = nullptr;
    OutParameter* stream = nullptr;

private:
    // Carries the patch input and the stream output. Its function is not called, but its number
    // becomes part of the local name v_stream<uid>.
    AutoPtr<ShadeFragment> mSource = MakeShade("source", {}, {"unused", EType::Float}, "", "");
    // The semantics of the inputs match those of the output structure's members, so position and
    // texture coordinate keep their meaning from one stage to the next.
    AutoPtr<ShadeFragment> mCopyP =
        MakeShade("copyP", {{"Pc", EType::Float4, L"SV_Position", true}}, {"Pc", EType::Float4},
                  "float4 copyP(float4 p) { return p; }", "vec4 copyP(vec4 p) { return p; }");
    AutoPtr<ShadeFragment> mCopyUV =
        MakeShade("copyUV", {{"uv", EType::Float2, L"TEXTURE", true}}, {"uv", EType::Float2},
                  "float2 copyUV(float2 uv) { return uv; }", "vec2 copyUV(vec2 uv) { return uv; }");
    AutoPtr<ShadeFragment> mOutput;
};

// A geometry stage that passes each vertex of a triangle on: the head with the stream, the per-vertex loop,
// the members read through the stream, and the tail that appends and restarts.
TEST_F(GeneratedStages, CompileAGeometryStageAsHLSL) {
    const AutoPtr<BaseSourceGenerator> generator = HLSLGenerator(10.0f);
    GeometryPassThrough stage(false);
    SShaderDesc& desc = stage.desc;
    StringBuilderA text;
    StringBuilderA& errors = desc.errors;
    generator->EmitSourceHeader(desc, nullptr, text);
    generator->EmitStructure(desc, InternA("vertOutS"), desc.inputs, true, false, false, true, false, text,
                             errors);
    // Both structures are written before the functions and the entry head, because HLSL wants a
    // type declared before it is used.
    OutParameter* root = stage.Output(*generator, text);
    generator->EmitSubroutines(desc, text);

    generator->EmitEntryHead(desc, EShaderType::Geometry, root, nullptr, text);
    // The compiler's copy of the primitive, under the stream's name.
    generator->EmitIndent(text, 1);
    generator->EmitType(stage.inputs, text, errors);
    generator->EmitLocalReference(EType::Struct, EShaderType::Geometry, stage.stream, false, text, errors);
    // Size and initialiser are added by hand, giving the line vertOutS v_stream<uid>[3] = inputs.
    // The references inside the loop read from this array.
    text += "[3] = inputs";
    generator->EmitStatementEnd(text);
    // The loop stays open here. EmitEntryTail appends the vertex, closes the loop, restarts the
    // strip and closes the function, so no brace may be added by hand.
    generator->EmitLoopStart(3, text);
    generator->EmitIndent(text, 1);
    // Declares the output structure inside the loop, so that it exists before WriteMembers fills
    // it and starts anew for the next vertex.
    generator->EmitType(root, text, errors);
    generator->EmitLocalReference(EType::Struct, EShaderType::Geometry, root, false, text, errors);
    generator->EmitStatementEnd(text);
    stage.WriteMembers(*generator, text);
    generator->EmitEntryTail(EShaderType::Geometry, root, text, errors);
    generator->EmitSourceFooter(desc, nullptr, text);

    EXPECT_EQ(errors.View(), "");
    // Compiling alone would also accept a read from inputs[i]; this pins the reference to the copy
    // under the stream's name.
    EXPECT_NE(
        std::string(text.View())
            .find("copyUV( v_stream" + std::to_string(stage.stream->Parent()->FragmentUID()) + "[i].uv )"),
        std::string::npos);
    EXPECT_TRUE(GlslangAccepts(Preprocessed(std::string(text.View()), {}), false)) << text.View();
}

/// The stages around tessellation as HLSL 10 writes them: a hull stage that copies its control points, the
/// patch-constant function that sets the tessellation factors, and a domain stage that weighs the patch
/// by the domain location. Heads, tails, patch parameters and structures come from the generator; the
/// attributes above the heads and the few statements inside are what a compiler would add.
class TessellationStages {
public:
    // Keeps a reference, so the generator has to outlive this object.
    explicit TessellationStages(const BaseSourceGenerator& generator) : mGenerator(generator) {
        mHull.name = InternA("HS_Gen");
        // The patchconstantfunc attribute in Text spells this name out; the two have to agree.
        mConstant.name = InternA("PatchConstants");
        mDomain.name = InternA("DS_Gen");
        for (SShaderDesc* desc : {&mHull, &mConstant}) {
            desc->inputs.Add(Input("inputs", EType::Struct, L"SV_PATCH", 3, "vertOutS"));
        }
        // The hull statements in Text index the patch with this name, as in inputs[id].Pc.
        mHull.inputs.Add(Input("id", EType::Uint, L"SV_OutputControlPointID"));
        mConstant.inputs.Add(Input("patchID", EType::Uint, L"SV_PrimitiveID"));
        mDomain.inputs.Add(Input("patchConstants", EType::Struct, nullptr, 0, "patchConstS"));
        mDomain.inputs.Add(Input("bary", EType::Float3, L"SV_DomainLocation"));
        // The head writes this parameter as sourcePatch, which is the name that the domain
        // statements use. Its size equals the outputcontrolpoints of the hull stage.
        mDomain.inputs.Add(Input("patch", EType::Struct, L"SV_PATCH", 3, "hullOutS"));
    }

    ~TessellationStages() {
        // Empties the lists while mHolder, which owns their parameters, is still alive.
        for (SShaderDesc* desc : {&mHull, &mConstant, &mDomain}) {
            desc->inputs.Clear();
        }
    }

    std::string Text() {
        StringBuilderA text;
        // One set of members serves vertOutS, hullOutS and domainOutS, so a stage can copy or
        // weigh a member by using the same name on both sides.
        AParameterSet point;
        point.Add(Input("Pc", EType::Float4, L"SV_Position"));
        point.Add(Input("Nw", EType::Float3, L"TEXCOORD"));
        AParameterSet factors;
        // A triangle has three edge factors and one inside factor.
        factors.Add(Input("edges", EType::Float, L"SV_TessFactor", 3));
        factors.Add(Input("inside", EType::Float, L"SV_InsideTessFactor"));
        // No fragment is kept for this structure, since it is not the result of a stage here. The
        // other three are held in AutoPtrs until their stages have been written.
        mGenerator.EmitStructure(mHull, InternA("vertOutS"), point, true, false, false, false, false, text,
                                 mErrors);
        const AutoPtr<ShadeFragment> hullOut = mGenerator.EmitStructure(
            mHull, InternA("hullOutS"), point, true, false, true, false, false, text, mErrors);
        const AutoPtr<ShadeFragment> constants = mGenerator.EmitStructure(
            mConstant, InternA("patchConstS"), factors, true, false, true, false, false, text, mErrors);
        const AutoPtr<ShadeFragment> domainOut = mGenerator.EmitStructure(
            mDomain, InternA("domainOutS"), point, true, false, true, false, false, text, mErrors);

        // Every tessellation factor is 4; the structure's member stands for the whole array of edges.
        Stage(mConstant, *constants, text, [&](InParameter& member) {
            const bool edges = member.Name() == N("edges");
            for (int k = 0; k < (edges ? 3 : 1); ++k) {
                mGenerator.EmitIndent(text, 1);
                // The reference is written without an assignment, because the index has to stand
                // between the name and the equals sign. "edges" yields three statements ending in
                // [0] = 4.0, [1] = 4.0 and [2] = 4.0, "inside" a single one without an index.
                mGenerator.EmitLocalReference(member.Type(), EShaderType::HullConstant, &member, true, text,
                                              mErrors);
                text.Add(edges ? "[" : "", edges ? std::to_string(k) : "", edges ? "]" : "", " = 4.0");
                mGenerator.EmitStatementEnd(text);
            }
        });
        // The attributes apply to the function that follows, so they go directly ahead of the hull
        // stage. The patch-constant function that they name is already written at this point.
        text +=
            "[domain(\"tri\")] [partitioning(\"integer\")] [outputtopology(\"triangle_cw\")] "
            "[outputcontrolpoints(3)] [patchconstantfunc(\"PatchConstants\")]\r\n";
        Stage(mHull, *hullOut, text, [&](InParameter& member) {
            mGenerator.EmitAssignmentStart(EStatementMode::WriteMember, EShaderType::Hull, &member, text,
                                           mErrors);
            text.Add("inputs[id].", member.Name());
            mGenerator.EmitCallEnd(&member, text);
        });
        text += "[domain(\"tri\")]\r\n";
        Stage(mDomain, *domainOut, text, [&](InParameter& member) {
            mGenerator.EmitAssignmentStart(EStatementMode::WriteMember, EShaderType::Domain, &member, text,
                                           mErrors);
            for (int k = 0; k < 3; ++k) {
                // For Pc the three rounds add up to sourcePatch[0].Pc * bary.x + sourcePatch[1].Pc
                // * bary.y + sourcePatch[2].Pc * bary.z.
                text.Add(k ? " + " : "", "sourcePatch[", k, "].", member.Name(), " * bary.", "xyz"[k]);
            }
            mGenerator.EmitCallEnd(&member, text);
        });
        return std::string(text.View());
    }

    // A view into mErrors, valid while the object lives and unchanged only until the next Emit
    // call. It is empty before Text has run.
    std::string_view Errors() const { return mErrors.View(); }

private:
    InParameter* Input(std::string_view name, EType type, const wchar_t* semantic, int arraySize = 0,
                       const char* structName = nullptr) {
        InParameter* input = AddInput(*mHolder, name, type, arraySize);
        input->Semantic(semantic ? Intern(semantic) : nullptr);
        input->IsVaryingInput(true);
        if (structName) {
            input->StructName(structName);
        }
        return input;
    }

    /// The entry function whose result is the structure fragment's whole, with one statement per member.
    template <class WriteMember>
    void Stage(SShaderDesc& desc, ShadeFragment& structure, StringBuilderA& text, WriteMember writeMember) {
        OutParameter* root = structure.Output(0);
        desc.SetRoot(root);
        mGenerator.EmitEntryHead(desc, desc.type, root, nullptr, text);
        // Declares the local variable of the structure's type that the statements fill and that
        // the tail returns.
        mGenerator.EmitIndent(text, 1);
        mGenerator.EmitType(root, text, mErrors);
        mGenerator.EmitLocalReference(EType::Struct, desc.type, root, false, text, mErrors);
        mGenerator.EmitStatementEnd(text);
        // The callback runs between that declaration and the tail, and has to write a complete
        // statement, indentation and end included.
        for (int i = 0; i < structure.InputCount(); ++i) {
            writeMember(*structure.Input(i));
        }
        mGenerator.EmitEntryTail(desc.type, root, text, mErrors);
    }

    const BaseSourceGenerator& mGenerator;
    // Declared before the three descriptions and therefore destroyed after them.
    AutoPtr<ShadeFragment> mHolder = new ShadeFragment;
    SShaderDesc mHull{EShaderType::Hull};
    SShaderDesc mConstant{EShaderType::HullConstant};
    SShaderDesc mDomain{EShaderType::Domain};
    StringBuilderA mErrors;
};

TEST_F(GeneratedStages, CompileTessellationStagesAsHLSL) {
    const AutoPtr<BaseSourceGenerator> generator = HLSLGenerator(10.0f);
    TessellationStages stages(*generator);
    // Has to come before the check of the errors, which are gathered while the text is written.
    const std::string text = stages.Text();
    EXPECT_EQ(stages.Errors(), "");
    EXPECT_TRUE(GlslangAccepts(Preprocessed(text, {}), false)) << text;
}

// GLSL is checked by drawing, so these tests build on PictureTest, which supplies the picture size
// mWidth by mHeight.
class GeneratedGLSLStages : public PictureTest {};

TEST_F(GeneratedGLSLStages, TakeValuesOfEveryType) {
    // The generator writes the pixel stage alone; the vertex stage, the attribute blocks and the
    // technique are added here. PS_Values is the name that ValuesStage gives its description.
    const std::string text = ValuesStage(*GLSLGenerator(), nullptr) + R"(
        attribute vertexInS { vec3 position : POSITION; }
        attribute varyings { float unused; }
        attribute fragOutS { vec4 ColorOut; }
        GLSLShader VS { void main() { gl_Position = vec4(position, 1.0); unused = 0.0; } }
        technique Main { pass P0 {
            VertexShader (in vertexInS, out varyings) = VS;
            PixelShader (in varyings, out fragOutS) = PS_Values;
        } })";
    const AutoPtr<EffectInstance> instance = MakeInstance(text);
    // Stops the test, as there is nothing to draw without an instance.
    ASSERT_TRUE(instance) << text;
    EXPECT_THAT(Render([&] { Draw(MakeQuad(), instance); }), SamePixels(Image(mWidth, mHeight, kGreen)))
        << text;
}

// The driver compiles and links the pair, and the picture is the pixel stage's formula.
TEST_F(GeneratedGLSLStages, LinkAndDrawTheirFormula) {
    const AutoPtr<BaseSourceGenerator> generator = GLSLGenerator();
    StagePair stages(*generator);
    const std::string text = stages.GLSL();
    EXPECT_EQ(stages.Errors(), "");
    const AutoPtr<EffectInstance> instance = MakeInstance(text);
    ASSERT_TRUE(instance) << text;
    // The formula is taken at pixel centres: in a picture 4 pixels wide, x = 0 gives 0.125 and x =
    // 3 gives 0.875.
    const Image expected(mWidth, mHeight, [&](int x, int y) {
        return StagePair::Shade((static_cast<float>(x) + 0.5f) / static_cast<float>(mWidth),
                                (static_cast<float>(y) + 0.5f) / static_cast<float>(mHeight));
    });
    EXPECT_THAT(Render([&] { Draw(MakeQuad(), instance); }), SamePixels(expected)) << text;
}

// The GLSL generator's geometry stage: the input block with its helpers, the output block, and a loop that
// copies each vertex of a triangle through the helpers.
TEST_F(GeneratedGLSLStages, PassAGeometryStageThrough) {
    const AutoPtr<BaseSourceGenerator> generator = GLSLGenerator();
    GeometryPassThrough stage(true);
    SShaderDesc& desc = stage.desc;
    StringBuilderA text;
    StringBuilderA& errors = desc.errors;
    // Unlike in the HLSL test, both structures precede the source header, as attribute blocks
    // stand outside the shader blocks in the text added below.
    OutParameter* root = stage.Output(*generator, text);
    generator->EmitStructure(desc, InternA("vertOutS"), desc.inputs, true, false, false, true, false, text,
                             errors);

    generator->EmitSourceHeader(desc, nullptr, text);
    generator->EmitSubroutines(desc, text);
    generator->EmitEntryHead(desc, EShaderType::Geometry, root, nullptr, text);
    // The compiler's copy of the primitive, under the stream's name, made by the helpers.
    StringBuilderA copies;
    // Written to a builder of its own, because the name is needed twice in the next statement.
    generator->EmitLocalReference(EType::Struct, EShaderType::Geometry, stage.stream, false, copies, errors);
    const std::string copy(copies.View());
    // Declares the array v_stream<uid>[3] and fills it vertex by vertex. GEO_IN and GEO_OUT in
    // these names are the instance names that the technique gives the two blocks.
    text += "    GEO_OUT_struct " + copy + "[3];\n    for (int k = 0; k < 3; ++k) { " + copy +
            "[k] = copyFromGEO_IN(k); }\n";
    // No local structure is declared in this loop, unlike in HLSL; the tail ends it with
    // EmitVertex() and then writes EndPrimitive().
    generator->EmitLoopStart(3, text);
    stage.WriteMembers(*generator, text);
    generator->EmitEntryTail(EShaderType::Geometry, root, text, errors);
    generator->EmitSourceFooter(desc, nullptr, text);
    text += R"(
        attribute vertexInS { vec3 position : POSITION; vec2 uvIn : TEXCOORD0; }
        attribute fragOutS { vec4 ColorOut; }
        GLSLShader VS { void main() { gl_Position = vec4(position, 1.0); VS_OUT.uv = uvIn; } }
        GLSLShader PS { void main() { ColorOut = vec4(uv, 0.0, 1.0); } }
        technique Main { pass P0 {
            VertexShader (in vertexInS, out vertOutS VS_OUT) = VS;
            GeometryShader (in vertOutS GEO_IN, out geometryOutS GEO_OUT) = GS_Gen;
            PixelShader (in geometryOutS, out fragOutS) = PS;
        } })";
    EXPECT_EQ(errors.View(), "");

    const AutoPtr<EffectInstance> instance = MakeInstance(text.View());
    ASSERT_TRUE(instance) << text.View();
    // Red grows with x and green with y, so lost vertices or texture coordinates mixed up on the
    // way through the geometry stage would change the picture.
    const Image expected(mWidth, mHeight, [&](int x, int y) {
        return Color((static_cast<float>(x) + 0.5f) / static_cast<float>(mWidth),
                     (static_cast<float>(y) + 0.5f) / static_cast<float>(mHeight), 0.0f, 1.0f);
    });
    EXPECT_THAT(Render([&] { Draw(MakeQuad(), instance); }), SamePixels(expected)) << text.View();
}

} // namespace
} // namespace Vyr::Test
