#pragma once

// The families of the base library, each defined by one function, in the order in which they are built, and
// the parameters that recur among them.

#include "fragments/library/Definitions.h"

namespace Vyr::Devices::FragmentLibrary {

void DefineStructures();
void DefineStageInputs();
void DefinePatchInputs();
void DefinePositions();
void DefineSystemValues();
void DefineChannels();
void DefineVertexColors();
void DefineVectors();
void DefinePlumbing();
void DefineCutoutAndTangents();
void DefineTargetOutputs();
void DefineMultiDrawMatrices();

/// The light record that lights pass to surfaces; every fragment that declares it declares it from this list.
inline const std::vector<Member> kIrradianceMembers = {
    {"float3", "diffuseI"},  {"float3", "specularI"},      {"float3", "L"},
    {"float", "shadowFrac"}, {"float3", "directDiffuseI"}, {"float3", "directSpecularI"},
};

inline constexpr Param kPm = In("Pm", EType::Float3).Sem("POSITION").Var();
inline constexpr Param kWorld = In("World", EType::Float4x4).Sem("world").High();
inline constexpr Param kWorldView = In("WorldView", EType::Float4x4).Sem("worldview").High();
inline constexpr Param kWorldViewProj =
    In("WorldViewProj", EType::Float4x4).Sem("worldviewprojection").High();
inline constexpr Param kCameraPosition = In("cameraPosition", EType::Float3).Sem("worldcameraposition");
inline constexpr Param kPatch3 = In("patch", EType::Struct, 3).Sem("SV_PATCH").Struct("hullOutS");
inline constexpr Param kPatch4 = In("patch", EType::Struct, 4).Sem("SV_PATCH").Struct("hullOutS");
inline constexpr Param kBary = In("bary", EType::Float3).Sem("SV_DomainLocation").Var();
inline constexpr Param kDomainUV = In("uv", EType::Float2).Sem("SV_DomainLocation").Var();

/// How an interpolant's vertex stage transforms its vector: as a point (w = 1), which the later stages pass
/// on, or as a direction (w = 0), which they normalise.
enum class ETransformed { Point, Direction };

/// An interpolant that transforms `vector` by `matrix`, named `name` and in the vertex stage `i` + `name`.
void DefineTransformed(Library& lib, const char* name, const wchar_t* description, const Param& vector,
                       const Param& matrix, ETransformed kind);

/// A value that each control point of a patch carries.
constexpr Param PerControlPoint(const char* name, EType type = EType::Float3) {
    return In(name, type).ReqOnly().Var();
}

} // namespace Vyr::Devices::FragmentLibrary
