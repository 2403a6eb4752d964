// The small joints of graphs: converters, distributors, selectors, components, interpolation and products,
// colour and opacity; and the cut-out, the alpha test and the vertex stage's tangent frame.

#include "fragments/library/BaseFamilies.h"

namespace Vyr::Devices::FragmentLibrary {
namespace {

// With auto, this is a std::initializer_list whose backing array lives as long as the
// namespace-scope constant, so it can be handed to each Library without copying the forms first.
constexpr auto kPatternA = {EForm::H9, EForm::H10, EForm::H11, EForm::G2, EForm::G3};
// Holds the same five forms as kPatternA; only G2 and G3 change places.
constexpr auto kPatternC = {EForm::H9, EForm::H10, EForm::H11, EForm::G3, EForm::G2};

// One row drives two fragments, a distributor and a selector. `word` must be the exact
// shading-language name of `type`, because the selector's name and description are composed from
// it.
struct TypeRow {
    const char* word; ///< As descriptions and HLSL name it.
    EType type;
    const char* distributor;
};

constexpr TypeRow kTypes[] = {{"float", EType::Float, "distributeFloat"},
                              {"float2", EType::Float2, "distributeFloat2"},
                              {"float3", EType::Float3, "distributeFloat3"},
                              {"float4", EType::Float4, "distributeFloat4"}};

// Neither kind has shader text, and both clear the list of forms: they exist as nodes in a graph,
// to rename or to choose an input, and not as functions to call.
void DefineDistributorsAndSelectors() {
    Library lib;
    for (const TypeRow& row : kTypes) {
        lib.Fragment(row.distributor, L"provides a node for combining inputs and renaming")
            .NoKeyword()
            .Forms({})
            .InWithAlias(In("input", row.type));
    }
    for (const TypeRow& row : kTypes) {
        // The row for float2 gives the name "float2Selector4" and the description "Selects one of
        // 4 float2 inputs".
        const std::string name = std::string(row.word) + "Selector4";
        const std::wstring description = L"Selects one of 4 " + ToWide(row.word) + L" inputs";
        // Both strings die at the end of this pass through the loop, so the pointers passed here
        // must not be kept beyond it. The four inputs share the output's type, and the index
        // starts at 0.
        lib.Fragment(name.c_str(), description.c_str())
            .Keyword("plumbing")
            .Type(EFragmentType::Selector)
            .Forms({})
            .Out(row.type)
            .In(In("selectionIndex", EType::Int).Selector().Default(0), In("in0", row.type),
                In("in1", row.type), In("in2", row.type), In("in3", row.type));
    }
}

// The input that all four component fragments share; its name must stay "value", the parameter
// that their generated text reads.
constexpr Param Value4() {
    return In("value", EType::Float4).Desc(L"Input xyzw float4 value");
}

// `name` is both the fragment's name and the name of its function, and `component` is pasted after
// the dot. The first row yields: float xOfFloat4(float4 value) { return value.x; }.
struct ComponentRow {
    const char* name;
    const char* component;
    const wchar_t* description;
    const wchar_t* outputDescription;
};

constexpr ComponentRow kComponents[] = {
    {"xOfFloat4", "x", L"return .x of a float4 .xyzw", L"x component"},
    {"yOfFloat4", "y", L"return .y of a float4 .xyzw", L"y component"},
    {"zOfFloat4", "z", L"return .z of a float4 .xyzw", L"z component"},
    {"wOfFloat4", "w", L"return .w of a float4 .xyzw", L"w component"},
};

// A dot product with one third in each component sums and divides in one step: (0.3, 0.6, 0.9)
// gives 0.6. The float4 overload drops w, and it stands second because a shader function must be
// declared before it is called.
constexpr std::string_view kAverage = R"(
float averageOfFloat3(float3 value) {
    const float oneThird = 1.0 / 3.0;
    return dot(value, float3(oneThird, oneThird, oneThird));
}
float averageOfFloat3(float4 value) { return averageOfFloat3(value.xyz); }
)";

// The end value's alpha scales the factor, so a transparent end leaves the start unchanged. With
// factor 0.5 and end alpha 0.5 the weight is 0.25, and going from 0 to 1 gives 0.25. The second
// overload ignores the alpha of a float4 start and forwards to the first, which must therefore
// precede it.
constexpr std::string_view kLerpToFloat4 = R"(
float3 lerpFloat3ToFloat4(float3 start, float4 end, float factor) { return lerp(start, end.xyz, factor * end.a); }
float3 lerpFloat3ToFloat4(float4 start, float4 end, float factor) {
    return lerpFloat3ToFloat4(start.xyz, end, factor);
}
)";

// The overloads cover each mix of float3 and float4 arguments, and the result is a float3 in each
// case, so a fourth component never takes part. The last three narrow their arguments and forward
// to the first, which has to stay at the top.
constexpr std::string_view kMultiplyFloat3 = R"(
float3 multiplyFloat3(float3 in0, float3 in1) { return in0 * in1; }
float3 multiplyFloat3(float3 in0, float4 in1) { return multiplyFloat3(in0, in1.xyz); }
float3 multiplyFloat3(float4 in0, float3 in1) { return multiplyFloat3(in0.xyz, in1); }
float3 multiplyFloat3(float4 in0, float4 in1) { return multiplyFloat3(in0.xyz, in1.xyz); }
)";

void DefineArithmetic() {
    Library lib({.keyword = "plumbing", .forms = kPatternA});
    for (const ComponentRow& row : kComponents) {
        lib.Fragment(row.name, row.description)
            .Out(In(nullptr, EType::Float).Desc(row.outputDescription))
            .In(Value4())
            .Code(std::string("float ") + row.name + "(float4 value) { return value." + row.component +
                  "; }\n");
    }
    // Only w is scaled: (0.2, 0.4, 0.6, 0.8) times 0.5 gives (0.2, 0.4, 0.6, 0.4).
    lib.Fragment("multiplyWofFloat4", L"multiply .w of a float4 .xyzw with a float")
        .Out(In(nullptr, EType::Float4).Desc(L"float4 with modulated w"))
        .In(In("in0", EType::Float4).Desc(L"Input xyzw float4 value"),
            In("in1", EType::Float).Desc(L"Input float value"))
        .Code("float4 multiplyWofFloat4(float4 in0, float in1) { return float4(in0.xyz, in0.w * in1); }\n");
    lib.Fragment("averageOfFloat3", L"return average of a float3")
        .Out(In(nullptr, EType::Float).Desc(L"average"))
        .In(In("value", EType::Float3).Desc(L"Input xyz float3 value"))
        .Code(kAverage);

    // These scalar parameters are the patterns for the wider interpolations below, which copy them
    // and change only the type, so names and descriptions stay the same across the family.
    const Param start = In("start", EType::Float).Desc(L"Start value");
    const Param end = In("end", EType::Float).Desc(L"End value");
    const Param factor = In("factor", EType::Float).Desc(L"Interpolation factor");
    const Param lerped = In(nullptr, EType::Float).Desc(L"lerp");
    // One text serves both languages.
    lib.Fragment("lerpFloat1", L"return lerp of two floats")
        .Out(lerped)
        .In(start, end, factor)
        .Code("float lerpFloat(float start, float end, float factor) { return lerp(start, end, factor); }\n")
        .Function("lerpFloat");
    Param lerped3 = lerped;
    lerped3.type = EType::Float3;
    Param start3 = start, end3 = end, end4 = end;
    start3.type = end3.type = EType::Float3;
    // Only the end value is widened to four components, since kLerpToFloat4 needs its alpha as a
    // weight.
    end4.type = EType::Float4;
    lib.Fragment("lerpFloat3", L"return lerp of two float3s")
        .Out(lerped3)
        .In(start3, end3, factor)
        .Code(
            "float3 lerpFloat3(float3 start, float3 end, float factor) { return lerp(start, end, factor); "
            "}\n");
    // The output is a float3 although the end value is a float4; the alpha is used up in the
    // weight.
    lib.Fragment("lerpFloat3ToFloat4", L"return lerp from float3 to float4")
        .Out(lerped3)
        .In(start3, end4, factor)
        .Code(kLerpToFloat4);
    lib.Fragment("multiplyFloat", L"returns float * float")
        .Out(EType::Float)
        .In(In("in0", EType::Float), In("in1", EType::Float))
        .Code("float multiplyFloat(float in0, float in1) { return in0 * in1; }\n");
    lib.Fragment("multiplyFloat3", L"returns float3 * float3")
        .Out(EType::Float3)
        .In(In("in0", EType::Float3), In("in1", EType::Float3))
        .Code(kMultiplyFloat3);
    lib.Fragment("multiplyFloat4", L"returns float4 * float4")
        .Out(EType::Float4)
        .In(In("in0", EType::Float4), In("in1", EType::Float4))
        .Code("float4 multiplyFloat4(float4 in0, float4 in1) { return in0 * in1; }\n");
    // The clamp works on each component by itself: (-0.2, 0.5, 1.7) becomes (0, 0.5, 1).
    lib.Fragment("saturateFloat3", L"Clamp the specified float3 value to within the range of 0 to 1.")
        .Forms({EForm::H9, EForm::H10, EForm::G2, EForm::G3})
        .Out(EType::Float3)
        .In(In("value", EType::Float3))
        .Code("float3 saturateFloat3( float3 value ) { return saturate(value); }\n");
}

void DefineColors() {
    Library lib({.keyword = "plumbing", .forms = kPatternC});
    const Param colorOut = In(nullptr, EType::Float4).Desc(L"Output color of opacity fragment");
    // The opacity replaces the colour's alpha and is not multiplied with it. The default colour
    // with an opacity of 0.5 gives (0.66, 0.3, 0.1, 0.5), whatever alpha came in. The "opacity"
    // fragment below computes the same under other names.
    lib.Fragment("opacitySplitter", L"Split a float4 color into rgb color and opacity")
        .Out(colorOut)
        .In(In("diffuseColor", EType::Float4)
                .Desc(L"Input color, opacity ignored")
                .Default(0.66f, 0.3f, 0.1f, 1.0f),
            In("opacity", EType::Float)
                .Desc(L"Input opacity, will be combined with input color")
                .Default(1.0f))
        .Code("float4 OpacitySplitter(float4 color, float opacity) { return float4(color.rgb, opacity); }\n")
        .Function("OpacitySplitter");
    lib.Fragment("opacity", L"ShadeFragment to replace the pixel alpha with input Opacity")
        .Out(colorOut.Named("outOpacity"))
        .In(In("inColor", EType::Float4).Desc(L"Input color of Opacity fragment"),
            In("inOpacity", EType::Float).Desc(L"Input opacity of Opacity fragment").Default(1.0f))
        .Code("float4 Opacity(float4 color, float opacity) { return float4(color.rgb, opacity); }\n")
        .Function("Opacity");

    // A second library, because these fragments are filed under a keyword of their own; the forms
    // are the same.
    Library selectors({.keyword = "textureSelector", .forms = kPatternC});
    struct Row {
        const char* name;
        const char* function;
        const char* type;
        EType eType;
        const wchar_t* description;
    };
    constexpr Row kRows[] = {
        {"textureSelector", "SelectFromTexture", "float4", EType::Float4,
         L"ShadeFragment to select color from texture and input for float4 colors"},
        {"textureSelectorF3", "SelectFromTextureF3", "float3", EType::Float3,
         L"ShadeFragment to select color from texture and input for float3 colors"},
    };
    for (const Row& row : kRows) {
        const std::string t = row.type;
        // The default needs as many components as the type has, so the row's type decides between
        // four ones and three.
        const Param white = row.eType == EType::Float4
                                ? In("colorInput", row.eType).Default(1.0f, 1.0f, 1.0f, 1.0f)
                                : In("colorInput", row.eType).Default(1.0f, 1.0f, 1.0f);
        // With no inputs set, fromTexture is false and the function returns colorInput, whose
        // default is white. The text is composed from the type's name, so one body serves both
        // rows.
        selectors.Fragment(row.name, row.description)
            .Out(In(nullptr, row.eType).Desc(L"Output color of the texture selector fragment"))
            .In(In("textureInput", row.eType).Desc(L"Input texture of the texture selector fragment"),
                white.Desc(L"Input color of the texture selector fragment"),
                In("fromTexture", EType::Bool)
                    .Desc(L"Control flag of the texture selector fragment")
                    .Default(false))
            .Code(
                t + " " + row.function + "(" + t + " textureInput, " + t +
                " colorInput, bool fromTexture) {\n    return fromTexture ? textureInput : colorInput;\n}\n")
            .Function(row.function);
    }
}

// clip discards the pixel when its argument is negative, so each case is written as a difference
// that is negative when the test fails. EPSILON separates the strict tests from the inclusive
// ones: with alpha and reference both 0.5, case 2 clips on -0.00001 and discards, while case 4
// clips on +0.00001 and keeps. Case 3 keeps alphas within EPSILON of the reference, and case 6
// keeps those at least that far away. Case 1 discards every pixel, and a value not listed keeps
// every pixel.
constexpr std::string_view kAlphaTest10 = R"(
float4 alphaTest(float4 value, int functionSelected, float reference) {
    const float EPSILON = 1e-5;
    switch (functionSelected) {
    case 1:
        discard;
        break;
    case 2:
        clip(reference - EPSILON - value.a);
        break;
    case 4:
        clip(reference + EPSILON - value.a);
        break;
    case 5:
        clip(value.a - reference - EPSILON);
        break;
    case 7:
        clip(value.a - reference + EPSILON);
        break;
    case 3:
        clip(EPSILON - abs(value.a - reference));
        break;
    case 6:
        clip(abs(value.a - reference) - EPSILON);
        break;
    default:
        break;
    }
    return value;
}
)";

// Follows the same numbering as the HLSL text, so a change to one must be made in the other. The
// tolerance is ten times wider: with a reference of 0.5, an alpha of 0.50005 passes function 3
// here but fails it in HLSL. clip is not a GLSL built-in and has to be defined ahead of this text.
constexpr std::string_view kAlphaTestGLSL = R"(
vec4 alphaTest(vec4 value, int functionSelected, float reference) {
    const float EPSILON = 1e-4;
    if (functionSelected == 1) {
        discard;
    } else if (functionSelected == 2) {
        clip(reference - EPSILON - value.a);
    } else if (functionSelected == 4) {
        clip(reference + EPSILON - value.a);
    } else if (functionSelected == 5) {
        clip(value.a - reference - EPSILON);
    } else if (functionSelected == 7) {
        clip(value.a - reference + EPSILON);
    } else if (functionSelected == 3) {
        clip(EPSILON - abs(value.a - reference));
    } else if (functionSelected == 6) {
        clip(abs(value.a - reference) - EPSILON);
    }
    return value;
}
)";

// An orthonormal basis from a unit vector without a division by zero: 1 + |n.z| is at least 1.
constexpr std::string_view kTangentBitangent = R"(
structTB computeTangentBitangent(float3 n) {
    float s = n.z < 0.0 ? -1.0 : 1.0;
    float3 t = s * n;
    float e = t.z;
    float h = 1.0 / (1.0 + e);
    float hvx = h * t.y;
    float hvxy = -hvx * t.x;
    float3 u = float3(e + hvx * t.y, hvxy, -t.x);
    float3 v = float3(hvxy, e + h * t.x * t.x, -t.y);
    structTB result;
    result.Tw = s * v;
    result.Bw = s * u;
    return result;
}
)";

} // namespace

// The two converters are defined here, and the three helpers then add the rest, each through a
// Library of its own with its own defaults.
void DefinePlumbing() {
    Library lib({.keyword = "plumbing", .forms = kPatternA});
    lib.Fragment("FToF3", L"float to float3 conversion")
        .Out(In("f3", EType::Float3))
        .In(In("f", EType::Float))
        .Code("float3 f_to_f3(float f) { return float3(f, f, f); }\n")
        .Function("f_to_f3");
    // The fourth component is set to 1, so a colour comes out opaque and a position comes out as a
    // point.
    lib.Fragment("F3ToF4", L"float3 to float4 conversion")
        .Out(In("f4", EType::Float4))
        .In(In("f3", EType::Float3))
        .Code("float4 f3_to_f4(float3 f3) { return float4(f3, 1.0); }\n")
        .Function("f3_to_f4");
    DefineDistributorsAndSelectors();
    DefineArithmetic();
    DefineColors();
}

void DefineCutoutAndTangents() {
    Library lib({.keyword = "plumbing", .forms = kPatternA});
    // Pixels below 0.01 are discarded: a cutout of 0.005 clips on -0.005. Those that survive
    // return the value unchanged, so it can still be used further along the graph. The default of
    // 1 discards nothing.
    lib.Fragment("CutoutClip", L"Cutout clip fragment")
        .NoLevel()
        .Out(EType::Float)
        .In(In("cutout", EType::Float).Default(1.0f))
        .Code("float CutoutClip(float cutout) {\n    clip(cutout - 0.01);\n    return cutout;\n}\n");
    // HLSL 11 tests as HLSL 10 does; Direct3D 9 passes the colour through untested.
    lib.Fragment("alphaTest")
        .NoKeyword()
        .Forms({EForm::H10, EForm::H9, EForm::H11, EForm::G2, EForm::G3})
        .Out(EType::Float4)
        .In(In("value", EType::Float4).Default(0.0f, 0.0f, 0.0f, 0.0f),
            In("alphaTestFunc", EType::Int).Sem("AlphaTestFunction"),
            In("alphaTestRef", EType::Float).Sem("AlphaTestReference"))
        .Code(kAlphaTest10)
        .Code(EForm::H9,
              "float4 alphaTest(float4 value, int functionSelected, float reference) { return value; }\n")
        .Code(EForm::G2, kAlphaTestGLSL)
        .Code(EForm::G3, kAlphaTestGLSL);
    // Nw must arrive with unit length, since the text does not normalise it. Working on s * n
    // keeps t.z at or above zero for either hemisphere: (0, 0, 1) gives Tw = (0, 1, 0) and Bw =
    // (1, 0, 0), and (0, 0, -1) gives both negated. Tw and Bw are also listed as outputs beside
    // the struct, under the names of its members, so the names here and in the text must match.
    // GPUStage has no type and is not an argument of the function.
    lib.Fragment("tangentBitangent", L"Compute tangent and bitangent")
        .Level(EFeatureLevel::Level4_0)
        .Keyword("tangentBitangent")
        .Forms({EForm::H9, EForm::H10, EForm::H11, EForm::G3})
        .Out(In("structTB", EType::Struct).Struct("structTB"))
        .Out(In("Tw", EType::Float3).Var().Sem("TANGENT").ReqOnly())
        .Out(In("Bw", EType::Float3).Var().Sem("BITANGENT").ReqOnly())
        .Out(In("GPUStage", EType::Undefined).Sem("vertexShader").Var())
        .In(In("GPUStage", EType::Undefined).Sem("GPUStage"), In("Nw", EType::Float3))
        .Code(kTangentBitangent)
        .Function("computeTangentBitangent");
}

} // namespace Vyr::Devices::FragmentLibrary
