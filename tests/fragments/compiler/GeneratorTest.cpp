/*
 * Compares the text that single Emit calls write with the exact text expected, down to blanks and
 * line ends, and compiles nothing. The tests build small fragments, parameters and shader
 * descriptions, pass them to the HLSL 9, HLSL 10 or GLSL generator and read back the text and
 * error builders. Where the layout is beside the point, Text, MemberLines and NumbersIn first
 * reduce the output to what matters. State that outlives a test, such as the C locale and the
 * domain name map in FragmentInputs, is put back at its end, so that later tests start from the
 * same ground.
 */
#include "common/effect_text/preprocessor/Preprocessor.h"
#include "fragments/compiler/StagePair.h"
#include "fragments/library/SharedTexts.h"
#include "support/Glslang.h"
#include "support/ScratchFolder.h"
#include "vyr/effects/parameters/Annotations.h"
#include "vyr/fragments/compiler/FragmentInputs.h"

#include <charconv>
#include <clocale>
#include <cstring>
#include <regex>

namespace Vyr::Test {
namespace {

using namespace Devices;

// Drops the carriage returns that the generators put before their line feeds, so that expected
// texts can be written with \n alone.
std::string Text(const StringBuilderA& text) {
    std::string plain(text.View());
    std::erase(plain, '\r');
    return plain;
}

// Makes a parameter that belongs to no fragment. A null semantic means that it has none, which is
// different from an empty one.
AutoPtr<AParameter> Member(std::string_view name, const wchar_t* semantic, EType type = EType::Float3,
                           bool varying = false) {
    AutoPtr<AParameter> member = new AParameter(N(name), semantic ? Intern(semantic) : nullptr, type, false);
    member->IsVaryingInput(varying);
    return member;
}

/// The lines of a structure's members, without indentation.
std::vector<std::string> MemberLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        // On a line of blanks nothing is found and the whole line goes; the next statement then
        // computes npos + 1, which is 0, and erases from an empty string, which is allowed.
        line.erase(0, line.find_first_not_of(' '));
        line.erase(line.find_last_not_of(' ') + 1);
        // Keeps declarations and skips the "struct S" and "{" lines as well as the closing "};". A
        // line still ending in a carriage return would be missed, so callers pass the output
        // through Text first.
        if (line.ends_with(";") && !line.starts_with("}")) {
            lines.push_back(line);
        }
    }
    return lines;
}

using Generators = SystemTest;

// A clone must write the language of the generator that it was cloned from.
TEST_F(Generators, CloneKeepsTheirClassAndSettings) {
    for (const AutoPtr<BaseSourceGenerator>& generator : {HLSLGenerator(10.0f), GLSLGenerator()}) {
        // Changed before cloning, so that the check below is about a value assigned to this
        // generator.
        generator->UseInputStructure(false);
        const AutoPtr<BaseSourceGenerator> clone = generator->Clone();
        EXPECT_EQ(clone->ClassName(), generator->ClassName());
        // Name and superclass read the same for both generators; the class name and the language
        // tell them apart.
        EXPECT_EQ(clone->Name(), N("BaseSourceGenerator"));
        EXPECT_EQ(clone->SuperClass(), N("SourceGenerator"));
        EXPECT_EQ(clone->Language(), generator->Language());
        EXPECT_EQ(clone->LanguageVersion(), generator->LanguageVersion());
        EXPECT_FALSE(clone->UseInputStructure());
        // The languages spell this type differently, int2 against ivec2, so equal texts show that
        // the clone writes through the same class as its origin.
        const AutoPtr<AParameter> p = Member("p", nullptr, EType::Int2);
        StringBuilderA mine, cloned, errors;
        generator->EmitType(p, mine, errors);
        clone->EmitType(p, cloned, errors);
        EXPECT_EQ(cloned.View(), mine.View());
    }
}

/// Makes itself the locale whose decimal separator is a comma, for as long as it lives; false when the
/// machine cannot make one.
class DecimalCommaLocale {
public:
    DecimalCommaLocale() {
        const std::string folder = mFolder.Root();
        const std::string command = "localedef -i de_DE -f UTF-8 '" + folder + "/de_DE.UTF-8' 2>/dev/null";
        // localedef can end with a non-zero status for mere warnings although it has written the
        // locale, so it counts as failed only when the result is missing too.
        if (std::system(command.c_str()) != 0 && !std::filesystem::exists(folder + "/de_DE.UTF-8")) {
            return;
        }
        // Has to be set before setlocale, which then looks for the locale in this folder.
        setenv("LOCPATH", folder.c_str(), 1);
        // setlocale returns null when it cannot load the locale. The separator is checked as well,
        // because the test would prove nothing with a decimal point.
        mActive = std::setlocale(LC_ALL, "de_DE.UTF-8") && std::strcmp(localeconv()->decimal_point, ",") == 0;
    }
    ~DecimalCommaLocale() {
        // Goes back to "C", the locale that a program starts in, whether or not the constructor
        // succeeded.
        std::setlocale(LC_ALL, "C");
        unsetenv("LOCPATH");
    }
    bool Active() const { return mActive; }

private:
    // Outlives the destructor's body, so the folder is still there while the locale is being left.
    ScratchFolder mFolder;
    bool mActive = false;
};

/// The numbers of a value text, in order: every run that reads as one, and "true" and "false".
std::vector<double> NumbersIn(const std::string& text, bool& exact) {
    std::vector<double> numbers;
    // A comma is not part of a number here. A value written as 0,1 falls apart into 0 and 1, and
    // the count of the components no longer fits.
    static const std::regex kNumber(R"([-+]?(\d+\.?\d*([eE][-+]?\d+)?)|true|false)");
    for (auto match = std::sregex_iterator(text.begin(), text.end(), kNumber);
         match != std::sregex_iterator(); ++match) {
        const std::string token = match->str();
        if (token == "true" || token == "false") {
            // Becomes 1 or 0, the same as the digits that HLSL writes for a bool.
            numbers.push_back(token == "true");
            continue;
        }
        // A "2" in "float2(" is part of the type's name, not a component.
        const auto at = static_cast<std::size_t>(match->position());
        // The cast is needed because isalpha is undefined for negative char values, which bytes
        // beyond ASCII can have.
        if (at > 0 && std::isalpha(static_cast<unsigned char>(text[at - 1]))) {
            continue;
        }
        // Read as a float, the precision a shader has, and widened exactly on push_back. Read as a
        // double, 0.1 would differ from the widened 0.1f. The uint 4000000000 survives the detour,
        // being 1953125 times 2 to the power of 11.
        float value = 0;
        // from_chars ignores the locale, unlike strtof, so the decimal comma in force during the
        // test cannot affect the reading.
        const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
        // Stays true only if each token is in range and consumed to its last character. A leading
        // plus sign also makes it false, since from_chars does not take one.
        exact &= error == std::errc() && end == token.data() + token.size();
        numbers.push_back(value);
    }
    return numbers;
}

template <class T, std::size_t N>
std::vector<double> Components(const std::array<T, N>& values) {
    return {values.begin(), values.end()};
}

// Every type as each language names it: the textures of HLSL 9 and 10 (with the element type of their
// subtype), the streams and buffers with their structure, GLSL's vectors and its placeholders for buffers,
// and a GLSL sampler by the texture that its name mentions. A parameter's scope leads its GLSL type.
TEST_F(Generators, NameEveryTypeAsItsLanguageHasIt) {
    const AutoPtr<BaseSourceGenerator> hlsl9 = HLSLGenerator(9.0f), hlsl10 = HLSLGenerator(10.0f),
                                       glsl = GLSLGenerator();
    // Writes the type into fresh builders and also expects that no error was reported, so an empty
    // result in the checks below is a silent one.
    const auto named = [](const BaseSourceGenerator& generator, const AParameter* p) {
        StringBuilderA text, errors;
        generator.EmitType(p, text, errors);
        EXPECT_EQ(errors.Length(), 0) << text.View();
        return std::string(text.View());
    };
    const struct {
        EType type;
        // Shows in the HLSL 10 column alone: 4 on a Texture2 gives Texture2D<float4>, 12 on a cube
        // gives TextureCube<uint4>, and 0 on a Texture1 gives no element type.
        int subType;
        const char *hlsl9, *hlsl10, *glsl;
    } rows[] = {
        {EType::Float2, 0, "float2 ", "float2 ", "vec2 "},
        {EType::Color, 0, "float3 ", "float3 ", "vec3 "},
        {EType::ColorAlpha, 0, "float4 ", "float4 ", "vec4 "},
        {EType::Box2, 0, "float4 ", "float4 ", "vec4 "},
        {EType::Matrix, 0, "float4x4 ", "float4x4 ", "mat4 "},
        {EType::Int3, 0, "int3 ", "int3 ", "ivec3 "},
        {EType::Int4, 0, "int4 ", "int4 ", "ivec4 "},
        {EType::Uint, 0, "uint ", "uint ", "uint "},
        {EType::Texture1, 0, "texture1D ", "Texture1D ", "texture1D "},
        {EType::Texture2, 4, "texture2D ", "Texture2D<float4> ", "texture2D "},
        {EType::Texture3, 13, "texture3D ", "Texture3D<double1> ", "texture3D "},
        {EType::TextureCube, 12, "textureCUBE ", "TextureCube<uint4> ", "textureCube "},
        {EType::TextureCube, 17, "textureCUBE ", "TextureCube", "textureCube "},
        {EType::PointStream, 0, "PointStream <record> ", "PointStream <record> ", "PointStream <record> "},
        {EType::LineStream, 0, "LineStream <record> ", "LineStream <record> ", "LineStream <record> "},
        {EType::TriStream, 0, "TriangleStream <record> ", "TriangleStream <record> ",
         "TriangleStream <record> "},
        {EType::RWByteAddressBuffer, 0, "RWByteAddressBuffer ", "RWByteAddressBuffer ",
         "vec4 RWByteAddressBuffer; //placeholder uniform "},
        {EType::RWStructuredBuffer, 0, "RWStructuredBuffer <record> ", "RWStructuredBuffer <record> ",
         "vec4 RWStructuredBuffer; //placeholder uniform "},
        {EType::StructuredBuffer, 0, "StructuredBuffer <record> ", "StructuredBuffer <record> ",
         "vec4 StructuredBuffer_; //placeholder. IT SHOULD NOT BE a uniform"},
    };
    const auto holder = MakeFragment("holder", {});
    for (const auto& row : rows) {
        InParameter* p = AddInput(*holder, "p", row.type);
        p->SubType(static_cast<EParameterSubType>(row.subType));
        // Set in each row, but just the streams and the structured buffers write it.
        p->StructName(InternA("record"));
        SCOPED_TRACE(row.hlsl10);
        EXPECT_EQ(named(*hlsl9, p), row.hlsl9);
        EXPECT_EQ(named(*hlsl10, p), row.hlsl10);
        EXPECT_EQ(named(*glsl, p), row.glsl);
    }
    // Three rows are streams and there are three messages, although the type of each row is
    // written three times.
    EXPECT_EQ(Messages(), std::vector<std::string>(3, "bad param type")) << "the streams hold no value";

    // A fragment of its own, because a GLSL sampler takes its kind from the textures beside it and
    // those in the holder would take part in the search.
    const auto textures = MakeFragment("textures", {});
    AddInput(*textures, "plain", EType::Texture2);
    AddInput(*textures, "volume", EType::Texture3);
    AddInput(*textures, "sky", EType::TextureCube);
    AddInput(*textures, "line", EType::Texture1);
    InParameter* skySampler = AddInput(*textures, "skySampler", EType::Sampler);
    // Its name mentions none of the four textures, so it falls back to sampler2D. In contrast,
    // "skySampler" contains "sky", which is a cube texture, and becomes samplerCube.
    InParameter* otherSampler = AddInput(*textures, "anySampler", EType::Sampler);
    InParameter* volumeSampler = AddInput(*textures, "volumeSampler", EType::Sampler);
    EXPECT_EQ(named(*glsl, skySampler), "samplerCube ");
    EXPECT_EQ(named(*glsl, otherSampler), "sampler2D ");
    EXPECT_EQ(named(*glsl, volumeSampler), "sampler3D ");
    EXPECT_EQ(named(*glsl, AddInput(*textures, "lineSampler", EType::Sampler)), "sampler1D ");
    // HLSL has a single sampler type, so the textures play no part.
    EXPECT_EQ(named(*hlsl10, volumeSampler), "sampler ");
    // Without a fragment there are no textures to search, and the type stays empty.
    EXPECT_EQ(named(*glsl, Member("lonely", nullptr, EType::Sampler)), "");

    const struct {
        EParamScope scope;
        const char* text;
    } scopes[] = {{EParamScope::Vertex, "vertex vec2 "},
                  {EParamScope::Geometry, "geometry vec2 "},
                  {EParamScope::TessellationEvaluation, "tesseval vec2 "},
                  {EParamScope::TessellationControl, "tesscontrol vec2 "},
                  {EParamScope::Pixel, "pixel vec2 "}};
    for (const auto& [scope, text] : scopes) {
        InParameter* scoped = AddInput(*holder, "scoped", EType::Float2);
        scoped->Scope(scope);
        EXPECT_EQ(named(*glsl, scoped), text);
        // HLSL leaves the scope out.
        EXPECT_EQ(named(*hlsl10, scoped), "float2 ");
    }
}

// GLSL entries take no parameters of their own, but the generator lists a stage's inputs as Direct3D
// declares them: a geometry stage's uniform inputs by type and name, the semantics of a tessellation stage's
// inputs, and without an input structure each input with its semantic.
TEST_F(Generators, ListTheEntryParametersOfGLSLStages) {
    const AutoPtr<BaseSourceGenerator> glsl = GLSLGenerator();
    const auto holder = MakeFragment("holder", {});
    SShaderDesc desc(EShaderType::Geometry);
    // Returns the input so that a flag can be set on it in the same statement. Inputs are listed
    // in the order of these calls.
    const auto add = [&](std::string_view name, EType type, const wchar_t* semantic) {
        InParameter* input = AddInput(*holder, name, type);
        input->Semantic(semantic ? Intern(semantic) : nullptr);
        desc.inputs.Add(input);
        return input;
    };
    add("a", EType::Float3, L"TEXCOORD0");
    add("inputs", EType::Float4, L"POSITION");
    // Marked as a mere requirement: it is missing from the lists below until the input structure
    // is switched off.
    add("hidden", EType::Float, L"COLOR")->SetFlags(AParameter::FlagRequirementOnly, true);
    add("patch", EType::Float4, L"SV_PATCH");
    add("b", EType::Float2, L"NORMAL");
    add("c", EType::Int2, nullptr);
    // The stage is passed separately from the description, which stays a geometry stage
    // throughout.
    const auto list = [&](EShaderType stage, bool withSemantics) {
        StringBuilderA out;
        glsl->EmitEntryParameters(desc, stage, withSemantics, out);
        return std::string(out.View());
    };
    // Leaves out "hidden" and the input called "inputs"; "c" is listed although it has no
    // semantic.
    EXPECT_EQ(list(EShaderType::Geometry, true), "vec3 a, vec4 patch, vec2 b, ivec2 c");
    // Semantics alone, without types or names: those of a, inputs and b. The patch is passed over,
    // and c has none to write.
    EXPECT_EQ(list(EShaderType::Hull, true), " : TEXCOORD0 : POSITION : NORMAL");
    EXPECT_EQ(list(EShaderType::HullConstant, true), " : TEXCOORD0 : POSITION : NORMAL");
    EXPECT_EQ(list(EShaderType::Domain, true), " : TEXCOORD0 : POSITION : NORMAL");
    EXPECT_EQ(list(EShaderType::Domain, false), "");
    EXPECT_EQ(list(EShaderType::Vertex, true), "");
    EXPECT_EQ(list(EShaderType::Pixel, true), "");
    // From here on a vertex stage lists each input, even the one that is a requirement only.
    glsl->UseInputStructure(false);
    EXPECT_EQ(list(EShaderType::Vertex, true),
              "vec3 a : TEXCOORD0, vec4 inputs : POSITION, float hidden : COLOR, "
              "vec4 patch : SV_PATCH, vec2 b : NORMAL, ivec2 c");
    EXPECT_EQ(desc.errors.Length(), 0);
}

TEST_F(Generators, WriteValuesThatReadBackBitForBitWhateverTheLocale) {
    // Stands ahead of the generators and lives to the end of the test, so the values are both
    // written and read under the decimal comma.
    const DecimalCommaLocale locale;
    if (!locale.Active()) {
        GTEST_SKIP() << "no locale with a decimal comma can be made here";
    }
    // Includes 1/3, which needs up to nine significant digits to read back as the same float, and
    // values so small or large that a plain decimal would be very long.
    constexpr float kFloats[] = {0.1f, 1.0f / 3.0f, -0.0f, 16777216.0f, 3.4028235e38f, 1e-30f, 1.5f, -2.0f};
    // The expected numbers are doubles, so that ints, uints and floats can share one type; each of
    // them converts to double without loss.
    struct Case {
        AutoPtr<AParameter> parameter;
        std::vector<double> expected;
    };
    std::vector<Case> cases;
    const auto add = [&](EType type, auto value, std::vector<double> expected) {
        AutoPtr<AParameter> p = Member("v", nullptr, type);
        p->Value(value);
        cases.push_back({p, std::move(expected)});
    };
    add(EType::Bool, true, {1});
    add(EType::Bool, false, {0});
    add(EType::Int, -7, {-7});
    // GLSL has no text for a uint constant.
    const std::size_t uintRow = cases.size();
    add(EType::Uint, 4000000000u, {4000000000.0});
    for (const float f : kFloats) {
        add(EType::Float, f, {f});
    }
    add(EType::Float2, vec2<float>(kFloats[0], kFloats[1]), {kFloats[0], kFloats[1]});
    add(EType::Float3, vec3<float>(kFloats[2], kFloats[3], kFloats[4]), {kFloats[2], kFloats[3], kFloats[4]});
    add(EType::Color, vec3<float>(kFloats[5], 0.25f, 1.0f), {kFloats[5], 0.25f, 1.0f});
    add(EType::Float4, vec4<float>(kFloats[6], kFloats[7], kFloats[0], kFloats[1]),
        {kFloats[6], kFloats[7], kFloats[0], kFloats[1]});
    add(EType::ColorAlpha, vec4<float>(0.5f, 0.25f, 0.125f, kFloats[0]), {0.5f, 0.25f, 0.125f, kFloats[0]});
    add(EType::Int2, vec2<int>(1, -2), {1, -2});
    add(EType::Int3, vec3<int>(3, 4, -5), {3, 4, -5});
    add(EType::Int4, vec4<int>(6, 7, 8, -9), {6, 7, 8, -9});
    add(EType::Box2, _Box2(kFloats[0], -1.5f, kFloats[1], 2.0f), {kFloats[0], -1.5f, kFloats[1], 2.0f});

    for (const AutoPtr<BaseSourceGenerator>& generator :
         {HLSLGenerator(9.0f), HLSLGenerator(10.0f), GLSLGenerator()}) {
        for (const Case& row : cases) {
            // Compares addresses, which is sound here because the vector no longer changes and the
            // loop goes by reference.
            if (generator->Language() == N("GLSL") && &row == &cases[uintRow]) {
                continue;
            }
            StringBuilderA text, errors;
            generator->EmitValue(row.parameter, text, errors);
            SCOPED_TRACE(ToUtf8(generator->Language()->View()) + " " + std::string(text.View()));
            EXPECT_EQ(errors.View(), "");
            // The first comma has to be one followed by a blank. In "float2(0.1, 0.3)" both
            // searches give 10; with a decimal comma, "float2(0,1, 0,3)", they give 8 and 10.
            // Without any comma both give npos.
            EXPECT_EQ(std::string(text.View()).find(','), std::string(text.View()).find(", "));
            bool exact = true;
            const std::vector<double> numbers = NumbersIn(std::string(text.View()), exact);
            EXPECT_TRUE(exact);
            // An assertion, because the loop below indexes both lists by the same count.
            ASSERT_EQ(numbers.size(), row.expected.size());
            for (std::size_t i = 0; i < numbers.size(); ++i) {
                // Compares bits, because == holds for 0.0 and -0.0 alike and would let a lost sign
                // pass.
                EXPECT_EQ(std::bit_cast<std::uint64_t>(numbers[i]),
                          std::bit_cast<std::uint64_t>(row.expected[i]));
            }
            const bool isBool = row.parameter->Type() == EType::Bool;
            const bool isGLSL = generator->Language() == N("GLSL");
            // NumbersIn turns "true" and "1" into the same number, so the spelling needs a check
            // of its own.
            if (isBool) {
                // GLSL has no conversion from a number to a bool.
                EXPECT_EQ(text.View(),
                          isGLSL ? (row.expected[0] ? "true" : "false") : (row.expected[0] ? "1" : "0"));
            }
        }
    }
}

// A renamed uniform passes through a distributing fragment whose input nothing feeds.
TEST_F(Generators, ReferToTheUnfedInputBehindAnAlias) {
    const auto distribute = MakeFragment("distributeFloat", {}, {});
    // One object that is an input and, through AsOutput, an output of the same fragment; it is
    // therefore added to both lists.
    auto* value = new DistributionParameter(distribute, N("lightScale"), EType::Float);
    distribute->Inputs().Add(value);
    distribute->Outputs().Add(value->AsOutput());
    const auto consumer = MakeFragment("consumer", {"in"});
    FragmentGraph::Connect(value->AsOutput(), consumer->Input(0));
    const auto upstream = MakeFragment("upstream", {});

    SShaderDesc desc(EShaderType::Pixel);
    for (const AutoPtr<BaseSourceGenerator>& generator : {HLSLGenerator(10.0f), GLSLGenerator()}) {
        StringBuilderA text, errors;
        // The search goes from the consumer to the output side, from there to the input behind it,
        // finds nothing feeding that, and ends with the input's own name.
        EXPECT_TRUE(generator->EmitInputReference(desc, consumer->Input(0), text, errors));
        EXPECT_EQ(text.View(), "lightScale");

        // Once something feeds the input, the same call passes through the alias and names the
        // local of the upstream fragment.
        FragmentGraph::Connect(upstream->Output(0), value);
        text.Clear();
        generator->EmitInputReference(desc, consumer->Input(0), text, errors);
        EXPECT_EQ(text.View(), "v_out" + std::to_string(upstream->FragmentUID()));
        // Leaves the input unfed again, as the next generator's first check needs it.
        FragmentGraph::Disconnect(value);
    }
    FragmentGraph::Disconnect(value->AsOutput());
}

TEST_F(Generators, NumberSemanticsPerStructure) {
    AParameterSet members;
    // Even members have TEXTURE, odd ones TEXCOORD, and both draw on one row of numbers: t0
    // becomes TEXCOORD0 and t15 becomes TEXCOORD15. The numbers end at 15, so t16 keeps its plain
    // TEXTURE.
    for (int i = 0; i < 17; ++i) {
        members.Add(Member("t" + std::to_string(i), i % 2 ? L"TEXCOORD" : L"TEXTURE"));
    }
    // Colours are numbered 0 and 1; the third keeps COLOR without a number.
    for (int i = 0; i < 3; ++i) {
        members.Add(Member("c" + std::to_string(i), L"COLOR", EType::Float4));
    }
    SShaderDesc desc(EShaderType::Vertex);
    StringBuilderA text, errors;
    const AutoPtr<BaseSourceGenerator> hlsl = HLSLGenerator(10.0f);
    hlsl->EmitStructure(desc, InternA("first"), members, true, false, false, false, false, text, errors);
    // Written with the same description and builders as the first, so the numbers have to start
    // again at 0 for each structure and must not be carried over.
    hlsl->EmitStructure(desc, InternA("second"), members, true, false, false, false, false, text, errors);
    const std::vector<std::string> lines = MemberLines(Text(text));
    ASSERT_EQ(lines.size(), 40u);
    for (const std::size_t start : {0u, 20u}) {
        EXPECT_EQ(lines[start], "float3 t0 : TEXCOORD0;");
        EXPECT_EQ(lines[start + 15], "float3 t15 : TEXCOORD15;");
        EXPECT_EQ(lines[start + 16], "float3 t16 : TEXTURE;");
        EXPECT_EQ(lines[start + 17], "float4 c0 : COLOR0;");
        EXPECT_EQ(lines[start + 18], "float4 c1 : COLOR1;");
        EXPECT_EQ(lines[start + 19], "float4 c2 : COLOR;");
    }
    EXPECT_EQ(errors.View(), "");
}

// Names are copied in blocks, and go to the builder apart when they are long or not ASCII.
TEST_F(Generators, WriteMembersOfAnyNameAndArraySize) {
    const std::string accented = "caf\xc3\xa9";
    // Lengths 255, 256 and 257 lie around a power of two, and the longest name ends in letters
    // beyond ASCII. The short "z" at the end shows that a name after such a long one still lands
    // in its place.
    const std::vector<std::pair<std::string, int>> rows = {
        {"a", 0},
        {"abcd", 0},
        {"abcdefg", 0},
        {"abcdefgh", 12},
        {"abcdefghijk", 0},
        {accented, 0},
        {std::string(255, 'm'), 0},
        {std::string(256, 'n'), 1},
        {std::string(257, 'o'), 0},
        {std::string(3000, 'p') + accented, 2},
        {"z", 0},
    };
    AParameterSet members;
    std::string expected = "struct S \r\n{ \r\n";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& [name, arraySize] = rows[i];
        members.Add(new AParameter(N(name), Intern(L"TEXTURE"), EType::Float3, false, arraySize));
        // An array size of 0 writes no brackets, while 1 writes [1]. The row index serves as the
        // TEXCOORD number, which holds for at most 16 rows, as the numbering ends at 15.
        expected += "    float3 " + name + (arraySize ? "[" + std::to_string(arraySize) + "]" : "") +
                    " : TEXCOORD" + std::to_string(i) + "; \r\n";
    }
    // A semantic that is written as it is, after the pending start of its line.
    members.Add(new AParameter(N("last"), Intern(L"s\u00e9mantic"), EType::Float3, false));
    expected += "    float3 last : s\xc3\xa9mantic; \r\n}; \r\n \r\n";
    SShaderDesc desc(EShaderType::Vertex);
    StringBuilderA text, errors;
    // Text that is already in the builder has to stay in front and unchanged.
    text += "before\r\n";
    HLSLGenerator(10.0f)->EmitStructure(desc, InternA("S"), members, true, false, false, false, false, text,
                                        errors);
    EXPECT_EQ(text.View(), "before\r\n" + expected);
    EXPECT_EQ(errors.View(), "");
}

// GLSL reads the tangent frame from the texture coordinates 6 and 7, where the mesh binds it; HLSL keeps the
// semantics as they are. A global without a semantic takes its value as an initialiser.
TEST_F(Generators, WriteGlobalsUnderTheirSemantics) {
    const auto global = [](const BaseSourceGenerator& generator, const wchar_t* semantic) {
        const AutoPtr<AParameter> p = Member("g", semantic);
        // The value is set with and without a semantic, so the texts below also show that a global
        // with a semantic leaves its value out.
        p->AsFloat3(vec3<float>(0.5f, 1.0f, 2.0f));
        StringBuilderA text, errors;
        generator.EmitGlobal(p, InternA("uniform "), nullptr, text, errors);
        EXPECT_EQ(errors.View(), "");
        return std::string(text.View());
    };
    const AutoPtr<BaseSourceGenerator> glsl = GLSLGenerator();
    const AutoPtr<BaseSourceGenerator> hlsl = HLSLGenerator(10.0f);
    // BINORMAL and BITANGENT are two names for one vector and share a coordinate; NORMAL shows
    // that other semantics pass unchanged.
    for (const auto& [semantic, inGLSL] :
         {std::pair{L"TANGENT", "TEXCOORD6"}, std::pair{L"BINORMAL", "TEXCOORD7"},
          std::pair{L"BITANGENT", "TEXCOORD7"}, std::pair{L"NORMAL", "NORMAL"}}) {
        EXPECT_EQ(global(*glsl, semantic), std::string("uniform vec3 g : ") + inGLSL + "; \r\n");
        EXPECT_EQ(global(*hlsl, semantic), "uniform float3 g : " + ToUtf8(semantic) + "; \r\n");
    }
    EXPECT_EQ(global(*glsl, nullptr), "uniform vec3 g=float3(0.5, 1.0, 2.0); \r\n");
    EXPECT_EQ(global(*hlsl, nullptr), "uniform float3 g = float3(0.5, 1.0, 2.0); \r\n");
}

TEST_F(Generators, PlaceThePixelPositionAndTheCoverage) {
    const auto structure = [](EShaderType stage, float version, bool systemValuesLast, bool withFace) {
        AParameterSet members;
        // The system values are mixed in among ordinary members, so that a change of order becomes
        // visible.
        members.Add(Member("coverage", L"SV_Coverage", EType::Uint, true));
        members.Add(Member("a", L"TEXTURE"));
        members.Add(Member("PosS", L"SV_Position", EType::Float4));
        if (withFace) {
            members.Add(Member("face", L"SV_FACE", EType::Float, true));
        }
        members.Add(Member("b", L"TEXTURE"));
        SShaderDesc desc(stage);
        StringBuilderA text, errors;
        AutoPtr<ShadeFragment> fragment = HLSLGenerator(version)->EmitStructure(
            desc, InternA("S"), members, true, false, true, systemValuesLast, false, text, errors);
        return std::pair(MemberLines(Text(text)), NamesOf(fragment->Inputs()));
    };
    using testing::ElementsAre;
    // With the flag set, a and b come first and take the numbers 0 and 1, followed by position,
    // face and coverage, although coverage was added first.
    EXPECT_THAT(structure(EShaderType::Pixel, 10.0f, true, true).first,
                ElementsAre("float3 a : TEXCOORD0;", "float3 b : TEXCOORD1;", "float4 PosS : SV_Position;",
                            "float face : VFACE;", "uint coverage : SV_Coverage;"));
    // Version 9 spells the position VPOS and leaves it between a and b. The coverage still goes to
    // the end, and the face gets no line.
    EXPECT_THAT(structure(EShaderType::Pixel, 9.0f, false, true).first,
                ElementsAre("float3 a : TEXCOORD0;", "float4 PosS : VPOS;", "float3 b : TEXCOORD1;",
                            "uint coverage : SV_Coverage;"));
    // Version 10 moves the position behind the texture coordinates even without the flag.
    EXPECT_THAT(structure(EShaderType::Pixel, 10.0f, false, false).first,
                ElementsAre("float3 a : TEXCOORD0;", "float3 b : TEXCOORD1;", "float4 PosS : SV_Position;",
                            "uint coverage : SV_Coverage;"));
    // A vertex stage writes lines for the ordinary members alone.
    const auto [lines, parameters] = structure(EShaderType::Vertex, 10.0f, false, true);
    EXPECT_THAT(lines, ElementsAre("float3 a : TEXCOORD0;", "float3 b : TEXCOORD1;"));
    // A system value that is not written still becomes a member of the structure fragment.
    EXPECT_THAT(parameters, ElementsAre("a", "face", "b"));
}

TEST_F(Generators, StructureFragmentsCarryTheirDeclaration) {
    struct Row {
        AutoPtr<BaseSourceGenerator> generator;
        bool clip;
        EFeatureLevel level;
        bool withClipDeclaration;
    };
    // The clip declaration comes with HLSL 10 and only on request. The feature level rises to 4.0
    // on request in HLSL 10 and in GLSL, but not in HLSL 9.
    const Row rows[] = {{HLSLGenerator(10.0f), true, EFeatureLevel::Level4_0, true},
                        {HLSLGenerator(9.0f), true, EFeatureLevel::Level2_0, false},
                        {HLSLGenerator(10.0f), false, EFeatureLevel::Level2_0, false},
                        {GLSLGenerator(), true, EFeatureLevel::Level4_0, false}};
    for (const Row& row : rows) {
        AParameterSet members;
        members.Add(Member("Pc", L"SV_Position", EType::Float4));
        SShaderDesc desc(EShaderType::Vertex);
        // The declaration is the structure alone, whatever the builder held before.
        constexpr std::string_view kEarlier = "struct earlier { float x; };\r\n";
        StringBuilderA text, errors;
        text += kEarlier;
        const AutoPtr<ShadeFragment> fragment = row.generator->EmitStructure(
            desc, InternA("vertOutS"), members, true, row.clip, true, false, /*asInput=*/true, text, errors);
        EXPECT_EQ(fragment->FragmentType(), EFragmentType::Structure);
        EXPECT_EQ(fragment->RequiredFeatureLevel(), row.level);
        EXPECT_TRUE(fragment->ContainsKeyword(N("plumbing")));
        // Built as an input, the fragment takes the structure whole and gives out the structure
        // and then its members; built as an output, it takes the members instead.
        EXPECT_THAT(NamesOf(fragment->Inputs()), testing::ElementsAre("vertOutS"));
        EXPECT_THAT(NamesOf(fragment->Outputs()), testing::ElementsAre("vertOutS", "Pc"));
        EXPECT_TRUE(fragment->Output(0)->IsAliasParameter());
        const auto* source = static_cast<SourceImplementation*>(fragment->Implementation(0));
        // The counts are asserted because the bodies are fetched by index. The structure is the
        // last declaration, with the clip declaration, if there is one, ahead of it.
        ASSERT_EQ(source->DeclarationCount(), row.withClipDeclaration ? 2 : 1);
        if (row.withClipDeclaration) {
            EXPECT_EQ(source->DeclarationBody(0), InternA(SharedTexts::kPcClipOut));
        }
        // Asserted first, because substr throws when the text is shorter than the part to be
        // skipped.
        ASSERT_TRUE(text.View().starts_with(kEarlier));
        EXPECT_EQ(source->DeclarationBody(source->DeclarationCount() - 1),
                  InternA(text.View().substr(kEarlier.size())));
        EXPECT_EQ(source->Source(0), InternA(""));
    }
}

TEST_F(Generators, FitGLSLReferencesToTheirConsumers) {
    const auto upstream = MakeFragment("upstream", {}, {});
    const EType types[] = {EType::Float, EType::Float2, EType::Float3, EType::Float4};
    // Output k has k + 1 components and is called p1 to p4, hence the index row.from - 1 further
    // down.
    for (int k = 0; k < 4; ++k) {
        AddOutput(*upstream, "p" + std::to_string(k + 1), types[k]);
    }
    const auto consumer = MakeFragment("consumer", {}, {});
    // The inputs want 2, 3 and 4 components, hence the index row.to - 2. The texture follows as
    // input 3.
    for (int k = 1; k < 4; ++k) {
        AddInput(*consumer, "wants" + std::to_string(k + 1), types[k]);
    }
    AddInput(*consumer, "map", EType::Texture2);
    const std::string uid = std::to_string(upstream->FragmentUID());
    const auto v = [&](int size) { return "v_p" + std::to_string(size) + uid; };
    // Each row: the size of the value, the size that its reader wants, the reference written.
    const struct {
        int from, to;
        std::string reference;
    } rows[] = {
        {1, 2, "vec2(" + v(1) + ",0.0) "},
        {3, 2, v(3) + ".xy "},
        {4, 2, v(4) + ".xy "},
        {1, 3, "vec3(" + v(1) + ",0.0,0.0) "},
        {2, 3, "vec3(" + v(2) + ".x," + v(2) + ".y,0.0) "},
        {4, 3, v(4) + ".xyz "},
        {3, 3, v(3)},
        {1, 4, "vec4(" + v(1) + ",0.0,0.0,0.0) "},
        {2, 4, "vec4(" + v(2) + ".x," + v(2) + ".y,0.0,0.0) "},
        {3, 4, "vec4(" + v(3) + ",0.0) "},
    };
    const AutoPtr<BaseSourceGenerator> glsl = GLSLGenerator();
    SShaderDesc desc(EShaderType::Pixel);
    StringBuilderA text, errors;
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.from) + " to " + std::to_string(row.to));
        // A graph refuses to connect vectors of two sizes; a compiler's own plumbing can.
        OutParameter* value = upstream->Output(row.from - 1);
        InParameter* reader = consumer->Input(row.to - 2);
        // Both ends of the connection are set by hand, and both are undone after the row, so that
        // the next row starts without connections.
        value->AddConnection(reader);
        reader->Connection(value);
        text.Clear();
        EXPECT_TRUE(glsl->EmitInputReference(desc, reader, text, errors));
        EXPECT_EQ(text.View(), row.reference);
        if (row.from == 3 && row.to == 4) {
            // The HLSL generator leaves references as they are.
            text.Clear();
            HLSLGenerator(10.0f)->EmitInputReference(desc, reader, text, errors);
            EXPECT_EQ(text.View(), v(3));
        }
        reader->Connection(nullptr);
        value->ClearConnections();
    }
    text.Clear();
    // Nothing feeds the texture input: the call returns false and writes no text.
    EXPECT_FALSE(glsl->EmitInputReference(desc, consumer->Input(3), text, errors));
    EXPECT_EQ(text.View(), "");
}

TEST_F(Generators, MapDomainNamesToWhatTheHullStagePassed) {
    // The map is reached through static calls and thus shared by the whole process. With this
    // entry, Nb reads as Normal in a domain stage.
    FragmentInputs::AddDomainInputNameMap(N("Normal"), N("Nb"));
    EXPECT_EQ(GLSLSourceGenerator::DomainInputName(EShaderType::Domain, N("Nb")), N("Normal"));
    // This name and the next two are translated without an entry made here; Unb has no translation
    // and comes back as it is.
    EXPECT_EQ(GLSLSourceGenerator::DomainInputName(EShaderType::Domain, N("Nq")), N("Nw"));
    EXPECT_EQ(GLSLSourceGenerator::DomainInputName(EShaderType::Domain, N("U6q")), N("U6"));
    EXPECT_EQ(GLSLSourceGenerator::DomainInputName(EShaderType::Domain, N("VbPm")), N("Vw"));
    EXPECT_EQ(GLSLSourceGenerator::DomainInputName(EShaderType::Domain, N("Unb")), N("Unb"));
    // Other stages keep their names: Nq stays Nq in a vertex stage, while the domain stage turns
    // it into Nw.
    EXPECT_EQ(GLSLSourceGenerator::DomainInputName(EShaderType::Vertex, N("Nq")), N("Nq"));
    // Reached even when a check above has failed, because expectations do not end the test.
    FragmentInputs::ClearDomainInputNameMap();
}

TEST_F(Generators, OpenStatementsAndSections) {
    const auto fragment = MakeFragment("acc", {});
    OutParameter* output = fragment->Output(0);
    // An accumulator is declared with = and afterwards assigned with +=, so that later calls add
    // to the first result.
    output->IsAccumulator(true);
    SShaderDesc desc(EShaderType::Pixel);
    const AutoPtr<BaseSourceGenerator> hlsl = HLSLGenerator(10.0f);
    const std::string uid = std::to_string(fragment->FragmentUID());
    const auto start = [&](EStatementMode mode) {
        StringBuilderA text, errors;
        hlsl->EmitCallStart(EShaderType::Pixel, mode, output, nullptr, text, errors);
        return std::string(text.View());
    };
    // Without an implementation there is no function to name.
    EXPECT_EQ(start(EStatementMode::DeclareLocal), "    float v_out" + uid + " = ( ");
    EXPECT_EQ(start(EStatementMode::AssignLocal), "    v_out" + uid + " += ( ");

    StringBuilderA text, errors;
    // The description is empty and the counts are zero or negative, so this group of calls has to
    // write nothing at all.
    hlsl->EmitSubroutines(desc, text);
    hlsl->EmitDeclarations(desc, text);
    hlsl->EmitGlobals(desc, text, errors);
    hlsl->EmitConstants(desc, text, errors);
    hlsl->EmitSpaces(text, 0);
    hlsl->EmitIndent(text, -1);
    hlsl->EmitLineBreaks(text, 0);
    EXPECT_EQ(text.View(), "");
    hlsl->EmitLoopStart(3, text);
    EXPECT_EQ(Text(text), "    for( int i = 0; i < 3; ++i ) { \n");

    // This type has neither a name nor a value in HLSL. The generator reports that to the error
    // builder and leaves the text as it was.
    const AutoPtr<AParameter> odd = Member("odd", nullptr, EType::Camera);
    text.Clear();
    hlsl->EmitType(odd, text, errors);
    hlsl->EmitValue(odd, text, errors);
    GLSLGenerator()->EmitValue(Member("u", nullptr, EType::Uint), text, errors);
    EXPECT_EQ(text.View(), "");
    // The first two lines come from the Camera parameter, its type and then its value; the third
    // comes from the uint value in GLSL.
    EXPECT_EQ(Text(errors),
              "bad parameter type in emit type\nbad parameter type in emit value\n"
              "bad parameter type in emit value\n");
}

/// The stage inputs and results of a geometry, hull or domain stage.
class StageShape {
public:
    explicit StageShape(EShaderType stage) : mDesc(stage) {
        mDesc.name = InternA("Entry");
        mHolder->Name(N("holder"));
    }
    // Releases the root while its fragment still exists. The tests below call Root on each shape,
    // so the pointer is set by then.
    ~StageShape() { FragmentGraph::Disconnect(mRoot); }

    InParameter* Input(std::string_view name, EType type, const wchar_t* semantic, int arraySize = 0,
                       const char* structName = nullptr) {
        InParameter* input = AddInput(*mHolder, name, type, arraySize);
        input->Semantic(Intern(semantic));
        input->IsVaryingInput(true);
        if (structName) {
            input->StructName(structName);
        }
        // The order of the calls is the order of the parameters in the entry head.
        mDesc.inputs.Add(input);
        return input;
    }

    /// A structure fragment's whole output as the result, and optionally a stream after it.
    void Root(std::string_view structName, const wchar_t* streamKind = nullptr, int maxVertices = 0) {
        mStructure->Name(N(structName));
        // Decides the name of the local variable: the tail speaks of s_geometryOutS<uid>, whereas
        // the output of an ordinary fragment reads v_out<uid>.
        mStructure->FragmentType(EFragmentType::Structure);
        AddInput(*mStructure, "member");
        mRoot = AddOutput(*mStructure, structName, EType::Struct);
        mRoot->StructName(std::string(structName).c_str());
        mDesc.SetRoot(mRoot);
        if (streamKind) {
            AddInput(*mEmitter, "inputs", EType::Struct, 3);
            // The array size of the stream is its vertex limit: 4 becomes [maxvertexcount( 4 )].
            auto* stream = new OutParameter(mEmitter, N("stream"), EType::Struct, maxVertices);
            mEmitter->Outputs().Add(stream);
            // "line" makes the head declare a LineStream whose element is the root's structure.
            stream->Description(streamKind);
            // Added after SetRoot, so that the structure comes first and the stream second.
            mDesc.roots->Add(stream);
        }
    }

    std::string Head(const BaseSourceGenerator& generator) {
        StringBuilderA text;
        generator.EmitEntryHead(mDesc, mDesc.type, mRoot, nullptr, text);
        return Text(text);
    }

    std::string Tail(const BaseSourceGenerator& generator) {
        StringBuilderA text, errors;
        generator.EmitEntryTail(mDesc.type, mRoot, text, errors);
        return Text(text);
    }

    // The number of the structure fragment, which the tail appends to the name of the local
    // variable.
    std::string Uid() const { return std::to_string(mStructure->FragmentUID()); }

private:
    SShaderDesc mDesc;
    AutoPtr<ShadeFragment> mHolder = new ShadeFragment;
    AutoPtr<ShadeFragment> mStructure = new ShadeFragment;
    AutoPtr<ShadeFragment> mEmitter = new ShadeFragment;
    OutParameter* mRoot = nullptr;
};

TEST_F(Generators, WriteTheEntryOfAGeometryStage) {
    StageShape shape(EShaderType::Geometry);
    InParameter* inputs = shape.Input("inputs", EType::Struct, L"SV_PATCH", 3, "vertOutS");
    shape.Input("primitive", EType::Uint, L"SV_PrimitiveID");
    // Does not appear in the expected head: beside the patch and the stream, only the system value
    // is a parameter of its own there.
    shape.Input("uv", EType::Float2, L"TEXTURE");
    shape.Root("geometryOutS", L"line", 4);
    const AutoPtr<BaseSourceGenerator> hlsl = HLSLGenerator(10.0f);
    EXPECT_EQ(shape.Head(*hlsl),
              "[maxvertexcount( 4 )] \nvoid Entry( triangle vertOutS  inputs[ 3 ] : SV_PATCH, "
              "uint  primitive : SV_PrimitiveID, inout LineStream <geometryOutS> outStream ) \n { \n");
    // The first closing brace ends the vertex loop, which neither the head nor the tail opens;
    // that is left to EmitLoopStart.
    EXPECT_EQ(shape.Tail(*hlsl), "    outStream.Append(s_geometryOutS" + shape.Uid() +
                                     "); \n    } \n    outStream.RestartStrip(); \n } \n");

    // The layout decides both the keyword and the size: a line with its neighbours has 4 vertices,
    // so the head writes inputs[ 4 ] although the parameter was declared with 3.
    inputs->GetAnnotations().Add("layout", "lines_adjacency");
    EXPECT_EQ(shape.Head(*hlsl),
              "[maxvertexcount( 4 )] \nvoid Entry( lineadj vertOutS  inputs[ 4 ] : SV_PATCH, "
              "uint  primitive : SV_PrimitiveID, inout LineStream <geometryOutS> outStream ) \n { \n");
    // A primitive that the stage cannot take ends the list, which no compiler accepts.
    inputs->GetAnnotations().Find("layout")->AsString(L"quads");
    EXPECT_EQ(shape.Head(*hlsl),
              "[maxvertexcount( 4 )] \nvoid Entry( , inout LineStream <geometryOutS> outStream ) \n { \n");

    const AutoPtr<BaseSourceGenerator> glsl = GLSLGenerator();
    // A GLSL entry has neither parameters nor a vertex limit in its head. The output goes through
    // built-in functions, so its tail does not mention the structure.
    EXPECT_EQ(shape.Head(*glsl), "void main( ) \n { \n");
    EXPECT_EQ(shape.Tail(*glsl), "        EmitVertex();\n    } \n EndPrimitive(); \n } \n");
    const AutoPtr<BaseSourceGenerator> hlslNamedGLSL = HLSLGenerator(10.0f);
    // The class is still the HLSL one but its language name says GLSL. The tail then puts an error
    // text in place of each stream call, and no compiler would take the result.
    hlslNamedGLSL->Language(N("GLSL"));
    EXPECT_EQ(shape.Tail(*hlslNamedGLSL),
              " error language type"
              "geometryOutS" +
                  shape.Uid() + "); \n    } \n error language type \n } \n");
}

TEST_F(Generators, WriteTheEntryOfTessellationStages) {
    StageShape hull(EShaderType::Hull);
    hull.Input("inputs", EType::Struct, L"SV_PATCH", 3, "vertOutS");
    hull.Input("patchID", EType::Int, L"SV_OutputControlPointID");
    hull.Root("hullOutS");
    // The patch turns into an InputPatch with its structure and size, without a semantic; the id
    // after it keeps its own.
    EXPECT_EQ(
        hull.Head(*HLSLGenerator(10.0f)),
        " hullOutS Entry( InputPatch<vertOutS, 3> inputs, int  patchID : SV_OutputControlPointID ) \n { \n");
    EXPECT_EQ(hull.Tail(*HLSLGenerator(10.0f)), "\n    return s_hullOutS" + hull.Uid() + "; \n } \n");

    StageShape domain(EShaderType::Domain);
    // In a domain stage the patch becomes a constant OutputPatch and is renamed from patch to
    // sourcePatch, so statements inside have to use that name.
    domain.Input("patch", EType::Struct, L"SV_PATCH", 3, "hullOutS");
    domain.Input("bary", EType::Float3, L"SV_DomainLocation");
    domain.Root("domainOutS");
    EXPECT_EQ(domain.Head(*HLSLGenerator(10.0f)),
              " domainOutS Entry( const OutputPatch<hullOutS, 3> sourcePatch, float3  bary : "
              "SV_DomainLocation ) \n { \n");
    EXPECT_EQ(domain.Head(*GLSLGenerator()), "void main( ) \n { \n");

    StageShape constant(EShaderType::HullConstant);
    constant.Root("constants");
    // GLSL has no separate function for patch constants, so nothing is written, not even an empty
    // entry.
    EXPECT_EQ(constant.Head(*GLSLGenerator()), "");
}

} // namespace
} // namespace Vyr::Test
