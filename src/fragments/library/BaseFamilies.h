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

/// A value that each control point of a patch carries.
constexpr Param PerControlPoint(const char* name, EType type = EType::Float3) {
    return In(name, type).ReqOnly().Var();
}

} // namespace Vyr::Devices::FragmentLibrary
