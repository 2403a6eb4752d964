// Positions in view, clip and viewport space, and the system values of facing, coverage and the primitive,
// instance and facing-dependent normals.

#include "fragments/library/BaseFamilies.h"
#include "fragments/library/SharedTexts.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/ObjModel.h"

namespace Vyr::Devices::FragmentLibrary {
namespace {

// The default of 0 makes the subtraction in the priority texts vanish, so the depth then stays as
// projected.
constexpr Param kDepthPriority = In("DepthPriority", EType::Float)
                                     .Sem("DepthPriority")
                                     .Desc(L"Depth priority z-depth fraction")
                                     .Default(0.0f);
// Each matrix packs four planes. The texts multiply it with the world position, so the planes are
// given in world space, and each component of the product is the signed distance value for one
// plane: Clip0.x for the first and Clip1.w for the eighth.
constexpr Param kPlanes0 = In("planes0_3", EType::Float4x4).Sem("clippingplanes0_3");
constexpr Param kPlanes4 = In("planes4_7", EType::Float4x4).Sem("clippingplanes4_7");
// Only the GLSL texts take the count; the HLSL ones compute all eight values regardless.
constexpr Param kPlaneCount = In("ClippingPlaneCount", EType::Int).Sem("ClippingPlaneCount");

// The offset is multiplied by w so that it survives the perspective divide as a constant step in
// depth, however far the point is. With DEPTH_SPAN 1, z = 8, w = 10 and a priority of 0.1, z
// becomes 7 and the depth drops from 0.8 to 0.7.
constexpr std::string_view kPcPriority = R"(
float4 iPcPriority(float3 pm, float depthPriority, float4x4 worldViewProjection) {
    float4 P = mul(float4(pm, 1.0), worldViewProjection);
    P.z = P.z - P.w * DEPTH_SPAN * depthPriority;
    return P;
}
)";

/// The HLSL clipped position; `priority` lowers its depth.
std::string ClippedPosition(bool priority) {
    // The two variants take different parameters, so each has its own function name.
    const std::string name = priority ? "iPcPriorityClip" : "iPcClip";
    // The parameters are written in the order of the .In lists in DefinePositions, so the two must
    // be changed together. The position is transformed twice, since clipping needs it in world
    // space while the rasteriser needs clip space. The priority moves only Pc.z and leaves the
    // clip distances alone.
    return "PcClipOut " + name + "(float3 pm, " + (priority ? "float depthPriority, " : "") +
           "float4x4 worldViewProjection, float4x4 world,\n"
           "    float4x4 planes0_3, float4x4 planes4_7) {\n"
           "    PcClipOut Out;\n"
           "    Out.Pc = mul(float4(pm, 1.0), worldViewProjection);\n" +
           (priority ? "    Out.Pc.z = Out.Pc.z - Out.Pc.w * depthPriority;\n" : "") +
           "    float4 Pw = mul(float4(pm, 1.0), world);\n"
           "    Out.Clip0 = mul(planes0_3, Pw);\n"
           "    Out.Clip1 = mul(planes4_7, Pw);\n"
           "    return Out;\n"
           "}\n";
}

/// The GLSL clipped position, which writes `distances` clip distances when any plane is enabled. `storage`
/// is the qualifier of the language version's outputs.
std::string ClippedPositionGLSL(bool priority, int distances, std::string_view storage) {
    const std::string name = priority ? "iPcPriorityClip" : "iPcClip";
    // Redeclaring the built-in array fixes its size, which has to cover every index written below.
    std::string text = std::string(storage) + " float gl_ClipDistance[" + std::to_string(distances) + "];\n";
    // The priority is doubled here because OpenGL's normalised depth runs from -1 to 1: with z =
    // 8, w = 10 and a priority of 0.1, z becomes 6, and the depth after mapping to 0..1 falls from
    // 0.9 to 0.8, the same step as in HLSL.
    text += "highp vec4 " + name + "(vec3 pm, " + (priority ? "float depthPriority, " : "") +
            "highp mat4 worldViewProjection, highp mat4 world,\n"
            "    mat4 planes0_3, mat4 planes4_7, int ClippingPlaneCount) {\n"
            "    highp vec4 pos = worldViewProjection * vec4(pm, 1.0);\n" +
            (priority ? "    pos.z = pos.z - pos.w * 2.0 * depthPriority;\n" : "") +
            "    highp vec4 Pw = world * vec4(pm, 1.0);\n"
            "    vec4 Clip0 = Pw * planes0_3;\n"
            "    vec4 Clip1 = Pw * planes4_7;\n"
            "    if (ClippingPlaneCount > 0) {\n";
    // Maps a clip distance's index to the component that holds it. There are eight entries, so
    // `distances` must not exceed 8.
    constexpr const char* kComponents[] = {"Clip0.x", "Clip0.y", "Clip0.z", "Clip0.w",
                                           "Clip1.x", "Clip1.y", "Clip1.z", "Clip1.w"};
    // The count of enabled planes only opens or skips the block; once open, all `distances` values
    // are written. With 6, the last one is Clip1.y, and Clip1.z and Clip1.w go unused.
    for (int i = 0; i < distances; ++i) {
        text += "        gl_ClipDistance[" + std::to_string(i) + "] = " + kComponents[i] + ";\n";
    }
    return text + "    }\n    return pos;\n}\n";
}

// Shared by facingFactor and its Direct3D 10 converter, so both offer the same semantic that
// faceForward asks for.
constexpr Param kFacingOutput = In(nullptr, EType::Float).Sem("SV_FACE");
constexpr Param kNw = In("Nw", EType::Float3).Var();
constexpr Param kVw = In("Vw", EType::Float3).Var();
constexpr Param kFlipFlag = In("flag", EType::Bool).Sem("FlipBackFacingNormals");

/// A system value that is read as it is: its fragment has no code.
void DefineSystemValue(Library& lib, const char* name, const char* semantic, const char* function,
                       const wchar_t* description) {
    // The name is used for both the fragment and its input. With both texts empty, `function` is
    // only a registered name and has no body here.
    lib.Fragment(name, description)
        .Forms({EForm::H10, EForm::H11, EForm::G3})
        .Out(EType::Uint)
        .In(In(name, EType::Uint).Sem(semantic).Var())
        .Vertex("")
        .Code("")
        .Function(function);
}

} // namespace

void DefinePositions() {
    Library lib({.keyword = "input", .type = EFragmentType::Interpolant});
    DefineTransformed(lib, "Pv", L"Position in view coordinates", kPm, kWorldView, ETransformed::Point);
    lib.Fragment("Pc", L"Position in clip coordinates")
        .Forms({EForm::H9, EForm::G3, EForm::H10, EForm::H11})
        .Out(EType::Float4)
        .In(kPm, kWorldViewProj)
        .Vertex(
            "float4 iPc(float3 pm, float4x4 worldViewProjection) {\n"
            "    return mul(float4(pm, 1.0), worldViewProjection);\n"
            "}\n");
    // There is no vertex text: the pixel stage takes the value as an input and hands it on.
    lib.Fragment("PosS", L"Position in viewport coordinates")
        .Level(EFeatureLevel::Level3_0)
        .Forms({EForm::H9, EForm::G2, EForm::G3, EForm::H10, EForm::H11})
        .Out(EType::Float4)
        .In(In("PosS", EType::Float4).Var())
        .Code("float4 PosS(float4 posS) { return posS; }\n");
    // The function's name ends in a blank; hosts' stored effects name it so.
    lib.Fragment("PcPriority", L"Position in clip coordinates with depth priority")
        .Out(EType::Float4)
        .In(kPm, kDepthPriority, kWorldViewProj)
        .Vertex(kPcPriority)
        .Function("PcPriority ");

    // The default forms are the two HLSL ones that return the clip distances in a struct; the GLSL
    // fragments below replace them.
    Library clip({.level = EFeatureLevel::Level3_0,
                  .keyword = "input",
                  .type = EFragmentType::Interpolant,
                  .forms = {EForm::H10, EForm::H11}});
    // HLSL hands back position and distances together, so the struct must be declared with each
    // fragment that returns it. The GLSL variants write the distances to a built-in and return
    // only the position.
    const Param clipOut = In(nullptr, EType::Struct).Struct(SharedTexts::kPcClipOutName);
    clip.Fragment("PcClip", L"Position in clip coordinates with clip planes")
        .Out(clipOut)
        .In(kPm, kWorldViewProj, kWorld, kPlanes0, kPlanes4)
        .Declare(SharedTexts::kPcClipOutName, SharedTexts::kPcClipOut)
        .Vertex(ClippedPosition(false));
    // Registers the function name PcClip, as its HLSL counterpart does by default from its own
    // name, but writes six distances where the priority variant writes eight.
    clip.Fragment("PcClipGLSL", L"Position in clip coordinates with clip planes in GLSL")
        .Forms({EForm::G3})
        .Out(EType::Float4)
        .In(kPm, kWorldViewProj, kWorld, kPlanes0, kPlanes4, kPlaneCount)
        .Vertex(ComposedOnce([] { return ClippedPositionGLSL(false, 6, "out"); }))
        .Function("PcClip");
    clip.Fragment("PcPriorityClip", L"Position in clip coordinates with depth priority and clip planes")
        .Out(clipOut)
        .In(kPm, kDepthPriority, kWorldViewProj, kWorld, kPlanes0, kPlanes4)
        .Declare(SharedTexts::kPcClipOutName, SharedTexts::kPcClipOut)
        .Vertex(ClippedPosition(true));
    // The two language versions differ only in the qualifier of the redeclared array, so each gets
    // its own composition of the same text.
    clip.Fragment("PcPriorityClipGLSL",
                  L"Position in clip coordinates with depth priority and clip planes for GLSL")
        .Forms({EForm::G3, EForm::G2})
        .Out(EType::Float4)
        .In(kPm, kDepthPriority, kWorldViewProj, kWorld, kPlanes0, kPlanes4, kPlaneCount)
        .Vertex(EForm::G3, ComposedOnce([] { return ClippedPositionGLSL(true, 8, "out"); }))
        .Vertex(EForm::G2, ComposedOnce([] { return ClippedPositionGLSL(true, 8, "varying"); }))
        .Function("PcPriorityClip");
}

void DefineSystemValues() {
    Library lib({.keyword = "input", .type = EFragmentType::Interpolant});
    lib.Fragment("facingFactor", L"float of facing: < 0 is back, 0 is edge, > 0 is front")
        .Level(EFeatureLevel::Level3_0)
        .Forms({EForm::H9, EForm::H10, EForm::H11, EForm::G3, EForm::G2})
        .Out(kFacingOutput)
        .Vertex("")
        .Code("float FacingFactor(float facing) { return facing; }\n")
        .Function("FacingFactor");
    lib.Fragment("isFrontFace", L"returns true if front facing, otherwise returns false.")
        .Level(EFeatureLevel::Level4_0)
        .Forms({EForm::H10, EForm::H11, EForm::G3})
        .Out(In(nullptr, EType::Bool).Sem("SV_IsFrontFace"))
        .Vertex("")
        .Code("bool isFrontFace(bool facing) { return facing; }\n");
    // True becomes -1 and false becomes 1, which suits the HLSL faceForward below: it negates the
    // normal when the factor is above zero, so a front face keeps Nw and a back face flips it.
    // Register is called in the chain because the pointer is needed for the copy.
    ShadeFragment* dx10 =
        lib.Fragment("facingFactorVirtualDeviceDx10",
                     L"converts the boolean returned by SV_IsFrontFacing to the float SV_Face")
            .Level(EFeatureLevel::Level4_0)
            .Type(EFragmentType::Plumbing)
            .Forms({EForm::H10, EForm::H11})
            .In(In("isFrontFace", EType::Bool).Sem("SV_IsFrontFace"))
            .Out(kFacingOutput)
            .Vertex("")
            .Code("float FacingFactor(bool facing) { return facing ? -1.0 : 1.0; }\n")
            .Function("FacingFactor")
            .Register();
    // Direct3D 11 turns the flag into the factor as Direct3D 10 does; the copy keeps the output's name.
    AutoPtr<ShadeFragment> dx11 = dx10->Clone();
    // The copy is renamed before it is added, so that the factory receives it under its own name.
    dx11->Name(Name("facingFactorVirtualDeviceDx11"));
    ObjModel::Factory().AddObject(dx11.Get());

    Library normals(
        {.keyword = "plumbing", .forms = {EForm::H9, EForm::H10, EForm::H11, EForm::G2, EForm::G3}});
    // GLSL's factor is positive on front faces, where Direct3D 10's is negative.
    normals.Fragment("faceForward", L"Computes normal flipping if required")
        .Level(EFeatureLevel::Level3_0)
        .Forms({EForm::H9, EForm::H10, EForm::H11, EForm::G3})
        .Out(EType::Float3)
        .In(kNw, In("facingFactor", EType::Float).Sem("SV_FACE"))
        .Code("float3 faceForward(float3 Nw, float facingFactor) { return facingFactor > 0.0 ? -Nw : Nw; }\n")
        .Code(EForm::G3,
              "vec3 faceForward(vec3 Nw, float facingFactor) { return facingFactor < 0.0 ? -Nw : Nw; }\n");
    // Passing -Vw as the incident direction keeps Nw when it points to the viewer's side and
    // negates it otherwise. For Nw = (0, 0, 1) and Vw = (0, 0, -1) the dot product is -1 and the
    // result is (0, 0, -1).
    normals.Fragment("faceForwardIntrinsic", L"Computes normal flipping if required")
        .Forms({EForm::H9, EForm::H10, EForm::H11, EForm::G3, EForm::G2})
        .Out(EType::Float3)
        .In(kNw, kVw)
        .Code("float3 faceForward(float3 Nw, float3 Vw) { return faceforward(Nw, -Vw, Nw); }\n")
        .Function("faceForward");
    normals
        .Fragment("faceForwardIntrinsicConditional",
                  L"Computes normal flipping if required, conditional on system parameter.")
        .Out(EType::Float3)
        .In(kNw, kVw, kFlipFlag)
        .Code(
            "float3 faceForwardCond(float3 Nw, float3 Vw, bool flag) {\n"
            "    return flag ? faceforward(Nw, -Vw, Nw) : Nw;\n"
            "}\n")
        .Function("faceForwardCond");
    // With the flag off, otherNormal is returned whichever way it faces. With the flag on, it is
    // kept only if it points towards Vw; if it points away or lies at a right angle, Nw takes its
    // place, and Nw itself is neither tested nor flipped.
    normals
        .Fragment("faceForwardSelect",
                  L"Computes normal flipping if required, conditional on system parameter.")
        .Out(EType::Float3)
        .In(kNw, In("otherNormal", EType::Float3), kVw, kFlipFlag)
        .Code(
            "float3 faceForwardSelect(float3 Nw, float3 otherNormal, float3 Vw, bool flag) {\n"
            "    if (!flag) {\n"
            "        return otherNormal;\n"
            "    }\n"
            "    return dot(otherNormal, Vw) > 0.0 ? otherNormal : Nw;\n"
            "}\n");
    // Vw points away from the surface, while reflect expects a direction that arrives at it, hence
    // the minus. With N = (0, 0, 1) and V = (0.6, 0, 0.8) the result is (-0.6, 0, 0.8). N must
    // have unit length: the final normalize repairs the result's length but not its direction.
    normals
        .Fragment("ReflectionVw",
                  L"Computes the vector which is the reflection vector of Vw, if N is the axis.")
        .Out(EType::Float3)
        .In(kNw, kVw)
        .Code("float3 ReflectionView(float3 N, float3 V) { return normalize(reflect(-V, N)); }\n")
        .Function("ReflectionView");

    // Reading SV_Coverage as a pixel input needs shader model 5, hence the level.
    lib.Fragment("Coverage")
        .Level(EFeatureLevel::Level5_0)
        .NoKeyword()
        .Forms({EForm::H10})
        .Out(EType::Uint)
        .In(In("Coverage", EType::Uint).Sem("SV_Coverage").Var())
        .Code("uint Coverage(uint Coverage) { return Coverage; }\n");
    Library ids({.level = EFeatureLevel::Level4_0, .keyword = "input", .type = EFragmentType::Interpolant});
    // This and the next fragment read the same semantic; separate fragment and function names keep
    // the pixel and geometry stages apart.
    DefineSystemValue(ids, "gl_PrimitiveID", "SV_PrimitiveID", "gsPrimitiveID",
                      L"returns ID of the primitive being processed in the pixel shader");
    DefineSystemValue(ids, "gl_PrimitiveIDIn", "SV_PrimitiveID", "gsPrimitiveIDGS",
                      L"returns ID of the primitive being processed in the geometry shader");
    // Unlike the primitive IDs this one has pixel code, so it does not go through
    // DefineSystemValue. The GLSL text ignores its argument and reads the built-in, which is a
    // signed int and so needs the conversion to uint.
    ids.Fragment("gl_InstanceID", L"returns ID of the instance being processed by the shader")
        .Forms({EForm::H10, EForm::H11, EForm::G3})
        .Out(EType::Uint)
        .In(In("gl_InstanceID", EType::Uint).Sem("SV_InstanceID").Var())
        .Vertex("")
        .Code("uint instanceID(uint instID) { return instID; }\n")
        .Code(EForm::G3, "uint instanceID(uint instID) { return uint(gl_InstanceID); }\n")
        .Function("instanceID");
}

} // namespace Vyr::Devices::FragmentLibrary
