// The system parameters that carry transforms, and values of the camera and the frame. They read the draw
// context itself, whose getters then cost no call through a thunk: the item's matrices are read at every
// draw.

#include "effects/parameters/SystemParameterRows.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/effects/EffectDrawContext.h"
#include "vyr/foundation/TransformHelper.h"
#include "vyr/system/Sys.h"
#include "vyr/system/VirtualDevice.h"

namespace Vyr::Devices {
namespace {

/// Near and far. From the plain projection, whose clip depth is 0..1 on every device.
vec2<float> CameraRange(const IEffectDrawContext& context) {
    // Both distances are worked out from the matrix itself, so they follow whatever projection the
    // context holds at the time of the call.
    return Utilities::TransformHelper::GetNearFarFromProjection(context.ProjMatrix());
}

// A null CameraPosition means that the context has no separate camera position to offer, and the
// view position is sent in its place.
vec3<float> WorldCameraPosition(const IEffectDrawContext& context) {
    return context.CameraPosition() ? *context.CameraPosition() : context.ViewPosition();
}

/// Without a viewport the device draws to the whole target; without a device there is neither.
vec2<float> ViewportPixelSize(const IEffectDrawContext& context) {
    // This has to be asked before VirtualDevice is called, which returns a reference and so leaves
    // no null to test. The row sends a value in every case, so without a device the default vector
    // goes out.
    if (!context.HasVirtualDevice()) {
        return {};
    }
    const AVirtualDevice& device = context.VirtualDevice();
    // A viewport takes precedence over the target: with a 640 by 480 viewport on a 1920 by 1080
    // target, the result is 640 by 480.
    if (const _Box2* viewport = device.Viewport()) {
        return viewport->Size();
    }
    // Target 0 is tested for presence only; the size comes from the context and is converted to
    // floats.
    return device.Target(0) ? vec2<float>(context.TargetSize()) : vec2<float>();
}

// An adjoint is the inverse transpose. Every matrix with a projection in it is the device-dependent one.
constexpr SystemParameterRow kRows[] = {
    VYR_CONTEXT_ROW(L"world", Item, ItemMatrix(context, EItemMatrix::World)),
    VYR_CONTEXT_ROW(L"worldtranspose", Item, context.WorldTranspose()),
    VYR_CONTEXT_ROW(L"worldinverse", Item, context.WorldInverse()),
    VYR_CONTEXT_ROW(L"WorldInverseTranspose", Item, ItemMatrix(context, EItemMatrix::WorldInverseTranspose)),
    VYR_CONTEXT_ROW(L"worldview", Item, context.WorldViewMatrix()),
    VYR_CONTEXT_ROW(L"worldviewtranspose", Item, context.WorldViewTranspose()),
    VYR_CONTEXT_ROW(L"worldviewinverse", Item, context.WorldViewInverse()),
    VYR_CONTEXT_ROW(L"worldviewinversetranspose", Item, context.WorldViewAdjoint()),
    VYR_CONTEXT_ROW(L"WorldViewProjection", Item, ItemMatrix(context, EItemMatrix::WorldViewProjection)),
    VYR_CONTEXT_ROW(L"worldviewprojectiontranspose", Item, context.DeviceDependentWorldViewProjTranspose()),
    VYR_CONTEXT_ROW(L"worldviewprojectioninverse", Item, context.DeviceDependentWorldViewProjInverse()),
    VYR_CONTEXT_ROW(L"worldviewprojectioninversetranspose", Item,
                    context.DeviceDependentWorldViewProjAdjoint()),
    VYR_CONTEXT_ROW(L"texturematrix", Item, context.TextureMatrix()),
    VYR_CONTEXT_ROW(L"texturematrixit", Item, context.TextureMatrixAdjoint()),
    VYR_CONTEXT_ROW(L"textureinverseworldadjoint", Item, context.TextureInverseWorldAdjoint()),

    VYR_CONTEXT_ROW(L"view", FrameLocale, context.ViewMatrix()),
    VYR_CONTEXT_ROW(L"viewtranspose", FrameLocale, context.ViewTranspose()),
    VYR_CONTEXT_ROW(L"ViewInverse", FrameLocale, context.ViewInverse()),
    VYR_CONTEXT_ROW(L"viewinversetranspose", FrameLocale, context.ViewAdjoint()),

    VYR_CONTEXT_ROW(L"projection", Frame, context.DeviceDependentProjMatrix()),
    VYR_CONTEXT_ROW(L"projectiontranspose", Frame, context.DeviceDependentProjTranspose()),
    VYR_CONTEXT_ROW(L"projectioninverse", Frame, context.DeviceDependentProjInverse()),
    VYR_CONTEXT_ROW(L"projectioninversetranspose", Frame, context.DeviceDependentProjAdjoint()),
    VYR_CONTEXT_ROW(L"projectionzsense", Frame, context.ProjMatrix()->M33 < 0.0f ? -1.0f : 1.0f),
    VYR_CONTEXT_ROW(L"lefthandedsign", Frame, context.IsLeftHanded() ? 1.0f : -1.0f),
    VYR_CONTEXT_ROW(L"camerarange", Frame, CameraRange(context)),

    VYR_CONTEXT_ROW(L"viewprojection", FrameLocale, context.DeviceDependentViewProjMatrix()),
    VYR_CONTEXT_ROW(L"viewprojectiontranspose", FrameLocale, context.DeviceDependentViewProjTranspose()),
    VYR_CONTEXT_ROW(L"viewprojectioninverse", FrameLocale, context.DeviceDependentViewProjInverse()),
    VYR_CONTEXT_ROW(L"viewprojectioninversetranspose", FrameLocale, context.DeviceDependentViewProjAdjoint()),

    VYR_CONTEXT_ROW(L"viewdirection", Frame, context.ViewDirection()),
    VYR_CONTEXT_ROW(L"worldcameraposition", FrameLocale, WorldCameraPosition(context)),
    VYR_CONTEXT_ROW(L"localviewer", Frame, context.LocalViewerEnabled()),
    VYR_CONTEXT_ROW(L"viewportpixelsize", Item, ViewportPixelSize(context)),
    VYR_CONTEXT_ROW(L"backgroundcolor", Frame, context.BackgroundColor()),
    VYR_CONTEXT_ROW(L"framenumber", Frame, Sys::FrameStamp()),
    VYR_CONTEXT_ROW(L"animationtime", Frame, static_cast<float>(context.AnimationTime())),
};

} // namespace

// The span refers to a constant array with static storage, so it stays valid after the call and
// can be read again at any time.
std::span<const SystemParameterRow> TransformParameterRows() {
    return kRows;
}

// Searches the table for the row that owns the function, and answers with a matrix only when that
// row's semantic is one of three. The function for L"worldview" is found in the table, but its
// semantic matches none of them, so the result is None.
EItemMatrix ItemMatrixOf(ParameterActivationFunction function) {
    // These spellings must match kRows exactly, including case, because the comparison below is a
    // plain one and does not go through the registry's lowercase keys. Written here as
    // L"worldviewprojection", the last entry would match no row, and its function would be
    // answered with None.
    constexpr std::pair<std::wstring_view, EItemMatrix> kMatrices[] = {
        {L"world", EItemMatrix::World},
        {L"WorldInverseTranspose", EItemMatrix::WorldInverseTranspose},
        {L"WorldViewProjection", EItemMatrix::WorldViewProjection},
    };
    for (const auto& [semantic, matrix] : kMatrices) {
        for (const SystemParameterRow& row : kRows) {
            // Each row's lambda has a type of its own and so gives a function of its own, which is
            // what lets the pointer identify the row. The semantic then ties that row to the
            // matrix of the outer loop. For the function of L"WorldViewProjection", the first two
            // outer passes find nothing and the third returns.
            if (row.function == function && row.semantic == semantic) {
                return matrix;
            }
        }
    }
    // A null function also ends here, since every row holds a real one.
    return EItemMatrix::None;
}

} // namespace Vyr::Devices
