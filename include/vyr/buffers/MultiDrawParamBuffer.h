#pragma once

#include "vyr/foundation/Object.h"
#include "vyr/objects/math/Matrix.h"

#include <array>
#include <string_view>
#include <vector>

namespace Vyr::Devices {

class ADrawContext;
class AParameter;
class IParameterActivationTarget;

/// One of the per-draw matrices that a multi-draw shader can ask for, and how it follows from a world matrix.
struct VYR_DEVICES_API MultiDrawMatrix {
    enum class ESpace { World, WorldView, WorldViewProj };

    std::wstring_view Semantic;
    ESpace Space;
    bool Inverted;
    bool Transposed;

    /// The row of `MULTI_DRAW_MATRICES` for a semantic in any case, or null.
    static const MultiDrawMatrix* Find(const UString* semantic);

    bool DependsOnlyOnWorld() const { return Space == ESpace::World; }
    /// What follows the world matrix: nothing, the view, or the device-dependent view and projection.
    mat4<float> CameraMatrix(ADrawContext& context) const;
    /// `camera` is the `CameraMatrix`, and is not read when the result depends only on the world.
    mat4<float> Compute(const mat4<float>& world, const mat4<float>& camera) const;
};

inline constexpr std::array<MultiDrawMatrix, 12> MULTI_DRAW_MATRICES{{
    {L"WorldMD", MultiDrawMatrix::ESpace::World, false, false},
    {L"WorldTMD", MultiDrawMatrix::ESpace::World, false, true},
    {L"WorldIMD", MultiDrawMatrix::ESpace::World, true, false},
    {L"WorldITMD", MultiDrawMatrix::ESpace::World, true, true},
    {L"WorldViewMD", MultiDrawMatrix::ESpace::WorldView, false, false},
    {L"WorldViewTMD", MultiDrawMatrix::ESpace::WorldView, false, true},
    {L"WorldViewIMD", MultiDrawMatrix::ESpace::WorldView, true, false},
    {L"WorldViewITMD", MultiDrawMatrix::ESpace::WorldView, true, true},
    {L"WorldViewProjMD", MultiDrawMatrix::ESpace::WorldViewProj, false, false},
    {L"WorldViewProjTMD", MultiDrawMatrix::ESpace::WorldViewProj, false, true},
    {L"WorldViewProjIMD", MultiDrawMatrix::ESpace::WorldViewProj, true, false},
    {L"WorldViewProjITMD", MultiDrawMatrix::ESpace::WorldViewProj, true, true},
}};

/// The world matrices of a multi-draw mesh's objects, and the arrays derived from them. The mesh attaches it
/// to itself under `InterfaceID`, where the system parameters find it. Copies are independent.
class VYR_DEVICES_API MultiDrawParamBuffer : public ARefCounted,
                                             public NetObjectCountImpl<MultiDrawParamBuffer> {
public:
    VYR_OBJECT(MultiDrawParamBuffer, ARefCounted, L"MultiDrawParamBuffer")

    /// Answers the new matrix's index.
    int AddWorldMatrix(const mat4<float>& world);
    /// Ignored for an index out of range.
    void UpdateWorldMatrix(int index, const mat4<float>& world);
    int Count() const { return static_cast<int>(mWorlds.size()); }
    void Reserve(int count);
    /// Removes every matrix.
    void Reset();

    /// Hands `target` the array for the parameter's semantic; nothing for a semantic that is not one of
    /// `MULTI_DRAW_MATRICES`. Arrays that depend on the camera are computed each time.
    void ActivateParameter(ADrawContext& context, const AParameter& parameter,
                           IParameterActivationTarget* target);

protected:
    /// Also keeps the arrays that depend only on the world matrices current.
    void SetWorldMatrixImpl(int index, const mat4<float>& world);

private:
    using Matrices = std::vector<mat4<float>>;

    const Matrices& Derive(const MultiDrawMatrix& kind, ADrawContext& context);

    Matrices mWorlds;
    std::array<Matrices, MULTI_DRAW_MATRICES.size()> mDerived; ///< By row; empty until asked for.
};

} // namespace Vyr::Devices
