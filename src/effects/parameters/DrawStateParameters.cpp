// The system parameters that carry the draw context's settings, its clipping planes and values of the
// geometry. They read the draw context itself, whose getters then cost no call through a thunk, and the
// geometry's edge data through the mesh area's helper.

#include "effects/parameters/SystemParameterRows.h"
#include "vyr/buffers/Buffer.h"
#include "vyr/buffers/MultiDrawParamBuffer.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/draw/RenderGeom.h"
#include "vyr/effects/EffectDrawContext.h"
#include "vyr/effects/EffectInstance.h"
#include "vyr/effects/RenderEffect.h"
#include "vyr/mesh/EnhancedMeshHelper.h"
#include "vyr/objects/math/Plane.h"
#include "vyr/states/DeviceState.h"
#include "vyr/system/DeviceCaps.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/textures/Raster.h"

#include <algorithm>
#include <array>

namespace Vyr::Devices {
namespace {

using EGroup = EParameterActivationGroup;

/// What one step of depth priority adds to the clip depth.
constexpr float kDepthPriorityStep = 1.0f / (1 << 20);

// The raster is picked for the context's active texture level of detail; a missing instance gives
// null, which the texture rows send on.
IBaseRaster* RasterOf(const TextureInstance* instance, const IEffectDrawContext& context) {
    return instance ? instance->TheTextureByLOD(context.ActiveTextureLOD()) : nullptr;
}

ASamplerState* SamplerOf(const TextureInstance* instance) {
    return instance ? instance->SamplerState() : nullptr;
}

// The map row and its sampler row both go through this test, so with translucency off both send
// null even when a map is set.
const TextureInstance* ThicknessMapInUse(const IEffectDrawContext& context) {
    return context.TranslucencyEnabled() ? context.ThicknessMap() : nullptr;
}

// With the test off the shader receives `Always`, so a comparison that it still makes passes
// whatever the reference is.
int AlphaTestFunctionInUse(const IEffectDrawContext& context) {
    return ToBits(context.AlphaTestEnabled() ? context.AlphaTestFunction() : ECompare::Always);
}

/// The default state's size when the device has no state, or there is no device.
float PointSizeInUse(const IEffectDrawContext& context) {
    // The device must be asked for only after `HasVirtualDevice`, and it may still have no
    // rasterizer state; either case leads to 1.0.
    const ARasterizerState* state =
        context.HasVirtualDevice() ? context.VirtualDevice().RasterizerState() : nullptr;
    return state ? state->PointSize() : 1.0f;
}

// The declared type of the parameter decides what is sent: three components drop the alpha, four
// keep it, and a parameter of another type is sent nothing.
void SendExtraColor(const ADrawContext& context, ParameterSink sink) {
    const vec4<float> color = context.ExtraColorAndAlpha();
    if (sink.parameter.Type() == EParameterType::Float3) {
        sink.Send(color.xyz());
    } else if (sink.parameter.Type() == EParameterType::Float4) {
        sink.Send(color);
    }
}

// The pass is sent only when there is a device, an active instance and an effect of that instance
// for the device. The device test comes first because the effect is looked up by device.
void SendActivePass(ADrawContext& context, ParameterSink sink) {
    const EffectInstance* instance =
        context.HasVirtualDevice() ? EffectView(context).ActiveEffectInstance() : nullptr;
    if (const IRenderEffect* effect =
            instance ? instance->Effect(EffectView(context).VirtualDevice()) : nullptr) {
        sink.Send(effect->GetActivePass(context));
    }
}

// A snapshot of the enabled planes, packed without gaps, which the array, matrix and count rows
// each build afresh.
struct EnabledPlanes {
    /// In the world locale and in plane order; zero after the last. All zero when `count` is 0.
    std::array<vec4<float>, APlaneSetBase::MAX_PLANES> equations{};
    /// Counts only those among as many of the set's first planes as the device supports.
    int count = 0;
};

// Gathers the enabled planes from the set in the world locale. A missing set, or no enabled plane
// that the device supports, gives the empty result.
EnabledPlanes EnabledPlanesOf(const IEffectDrawContext& context) {
    const XPlaneSet<float>* planes = context.ClippingPlanesInWorldLocale();
    if (!planes) {
        return {};
    }
    // Without a device no plane is supported.
    const int supported =
        context.HasVirtualDevice() ? context.VirtualDevice().Caps()->MaxClipPlanes(true) : 0;
    // `next` counts every enabled plane and `count` only those whose index is below `supported`.
    // With 6 supported and planes 0, 2 and 7 enabled, three equations are stored and `count` is 2.
    // As the planes are visited in order, the first `count` equations are those of the supported
    // ones.
    EnabledPlanes enabled;
    for (int i = 0, next = 0; i < planes->Count(); ++i) {
        if (planes->IsEnabled(i)) {
            enabled.equations[next++] = planes->Plane(i).Equation();
            enabled.count += i < supported;
        }
    }
    // When no supported plane is enabled, equations stored for planes beyond the limit are dropped
    // too, so the matrix rows send zeros along with a count of 0.
    return enabled.count > 0 ? enabled : EnabledPlanes{};
}

void SendClippingPlanes(const IEffectDrawContext& context, ParameterSink sink) {
    // Nothing is sent for a count of 0, so a shader has to go by "clippingplanecount" to know that
    // no plane applies.
    if (const EnabledPlanes planes = EnabledPlanesOf(context); planes.count > 0) {
        sink.target.ActivateFloat4Array(sink.parameter, planes.equations.data(), planes.count);
    }
}

/// Four enabled planes, one in each row.
mat4<float> ClippingMatrix(const IEffectDrawContext& context, int first) {
    // `first` may be at most `MAX_PLANES` - 4, as rows up to `first` + 3 are read. The table
    // passes 0 and 4, thus rows 0 to 3 and 4 to 7. Unused rows are zero.
    const auto rows = EnabledPlanesOf(context).equations;
    return {rows[first], rows[first + 1], rows[first + 2], rows[first + 3]};
}

void SendBoundingBox(const IEffectDrawContext& context, ParameterSink sink) {
    IRenderGeom* geometry = context.ActiveGeometry();
    // Without geometry a default box is sent, so the parameter gets a value in either case. The
    // corners go out as two points with w = 1, the minimum first.
    const Box3 box = geometry ? geometry->ModelBox() : Box3();
    const vec4<float> corners[] = {{box.min, 1.0f}, {box.max, 1.0f}};
    sink.target.ActivateFloat4Array(sink.parameter, corners, 2);
}

// Finds an object attached to the active geometry under `name`. The result is null without
// geometry, without such an attachment, or when the attachment is of another class, so callers
// need just one test.
template <class T>
T* GeometryAttachment(const IEffectDrawContext& context, UString* name) {
    const IRenderGeom* geometry = context.ActiveGeometry();
    return geometry ? dynamic_cast<T*>(geometry->GetAttachmentRefCountedData(name)) : nullptr;
}

// Shared by the row that sends the texture and the row that says whether there is one, so that the
// two agree.
IBaseRaster* EdgeNormalFlags(const IEffectDrawContext& context) {
    return GeometryAttachment<IBaseRaster>(context,
                                           Utilities::EnhancedMeshHelper::MeshEdgeDataAttachmentID());
}

// A missing texture is not sent as null; "hasedgenormalflagtexture" carries that fact to the
// shader.
void SendEdgeNormalFlags(const IEffectDrawContext& context, ParameterSink sink) {
    if (IBaseRaster* flags = EdgeNormalFlags(context)) {
        sink.Send(flags);
    }
}

// Works like the flag texture, but the attachment must be an `IBuffer` and is bound as a shader
// resource view.
void SendEdgeNormals(const IEffectDrawContext& context, ParameterSink sink) {
    if (auto* normals = GeometryAttachment<IBuffer>(context, VYR_NAME(L"MeshEdgeNormalsBuffer"))) {
        sink.target.ActivateBufferSRV(sink.parameter, normals);
    }
}

// The lookup needs the effect view of the context, while the buffer is given the full one. One
// function serves all the multi-draw rows: the buffer receives the parameter and has to tell from
// it which matrix is wanted.
void SendMultiDrawMatrices(ADrawContext& context, ParameterSink sink) {
    if (auto* matrices = GeometryAttachment<MultiDrawParamBuffer>(EffectView(context),
                                                                  MultiDrawParamBuffer::InterfaceID())) {
        matrices->ActivateParameter(context, sink.parameter, &sink.target);
    }
}

constexpr SystemParameterRow kRows[] = {
    VYR_CONTEXT_ROW(L"unlitscale", Lighting, context.UnlitScale()),
    VYR_CONTEXT_ROW(L"vertexcolorisdword", Item, context.VertexColorDWORD()),
    VYR_CONTEXT_ROW(L"depthpriority", Item, static_cast<float>(context.DepthPriority()) * kDepthPriorityStep),

    ActivationRow<SendClippingPlanes>(L"clippingplanes", EGroup::Clipping),
    VYR_CONTEXT_ROW(L"clippingplanes0_3", Clipping, ClippingMatrix(context, 0)),
    VYR_CONTEXT_ROW(L"clippingplanes4_7", Clipping, ClippingMatrix(context, 4)),
    VYR_CONTEXT_ROW(L"clippingplanecount", Clipping, EnabledPlanesOf(context).count),
    VYR_CONTEXT_ROW(L"alphatestfunction", AlphaTest, AlphaTestFunctionInUse(context)),
    VYR_CONTEXT_ROW(L"alphatestreference", AlphaTest, context.AlphaTestReference()),

    VYR_CONTEXT_ROW(L"pointsize", Item, PointSizeInUse(context)),
    ActivationRow<SendExtraColor>(L"extracolorandalpha", EGroup::Item),
    VYR_CONTEXT_ROW(L"extraoverridealpha", Item, context.ExtraOverrideAlpha()),
    VYR_CONTEXT_ROW(L"enabletranslucency", Frame, context.TranslucencyEnabled()),
    VYR_CONTEXT_ROW(L"thicknessmap", Frame, RasterOf(ThicknessMapInUse(context), context)),
    VYR_CONTEXT_ROW(L"thicknessmapsampler", Frame, SamplerOf(ThicknessMapInUse(context))),
    VYR_CONTEXT_ROW(L"flipbackfacingnormals", Item, context.FlipBackFacingNormals()),
    VYR_CONTEXT_ROW(L"depthtexture", Frame, RasterOf(context.DepthTexture(), context)),
    VYR_CONTEXT_ROW(L"depthtexturesampler", Frame, SamplerOf(context.DepthTexture())),
    VYR_CONTEXT_ROW(L"tilescale", Item, context.TileScale()),
    VYR_CONTEXT_ROW(L"tileoffset", Item, context.TileOffset()),
    VYR_CONTEXT_ROW(L"draworderz", Item, context.DrawOrderZ()),
    VYR_CONTEXT_ROW(L"lineweight", Item, context.LineWeight()),
    ActivationRow<SendActivePass>(L"PassCounter", EGroup::Item),

    VYR_CONTEXT_ROW(L"geomlod", Item, context.ActiveGeomLODForDevice()),
    ActivationRow<SendBoundingBox>(L"boundingbox", EGroup::Item),
    ActivationRow<SendEdgeNormals>(L"meshedgenormalsbuffer", EGroup::Item),
    ActivationRow<SendEdgeNormalFlags>(L"meshedgenormalflagtexture", EGroup::Item),
    VYR_CONTEXT_ROW(L"hasedgenormalflagtexture", Item, EdgeNormalFlags(context) != nullptr),
};

// One row is made at compile time for each entry of `MULTI_DRAW_MATRICES`. The array takes its
// size from that list, so a matrix added there gets its row here without further change.
constexpr auto kMultiDrawRows = [] {
    std::array<SystemParameterRow, MULTI_DRAW_MATRICES.size()> rows{};
    std::ranges::transform(MULTI_DRAW_MATRICES, rows.begin(), [](const MultiDrawMatrix& matrix) {
        return ActivationRow<SendMultiDrawMatrices>(matrix.Semantic, EGroup::Item);
    });
    return rows;
}();

} // namespace

std::span<const SystemParameterRow> DrawStateParameterRows() {
    return kRows;
}

// These rows are handed out apart from `DrawStateParameterRows`, so a caller that wants both sets
// must ask for both.
std::span<const SystemParameterRow> MultiDrawMatrixRows() {
    return kMultiDrawRows;
}

} // namespace Vyr::Devices
