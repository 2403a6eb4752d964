#pragma once

#include "vyr/foundation/Fwd.h"
#include "vyr/objects/AutoPtr.h"
#include "vyr/objects/List.h"
#include "vyr/objects/math/Box.h"
#include "vyr/states/DeviceState.h"

#include <array>
#include <optional>

namespace Vyr::Devices {

class AIndexBuffer;
class ATarget;
class AVertexBuffer;
class AVertexFormat;
class IBaseRaster;

/// Viewports with their depth ranges.
class BoxList : public _ArrayList<Box3> {};

/// What is bound on one device. The back-end fills it; each slot keeps its object alive.
///
/// Bound objects hold references on their device, so a back-end empties the record before it is destroyed.
struct VYR_DEVICES_API _SDeviceStateSettings {
    /// The per-stage arrays serve the vertex, geometry and pixel stages, at `EShaderType` value minus one.
    static constexpr int MAX_STAGES = 3;
    static constexpr int MAX_SAMPLERS = 16;
    static constexpr int MAX_SHADER_RESOURCES = 128;
    static constexpr int MAX_TARGETS = 8;
    static constexpr int MAX_VERTEX_STREAMS = 16;
    static constexpr int MAX_OUTPUT_STREAMS = 4;

    template <class T>
    using Slot = AutoPtr<T, Atomic>;
    template <class T, int Count>
    using Slots = std::array<Slot<T>, Count>;

    _SDeviceStateSettings();
    ~_SDeviceStateSettings();
    _SDeviceStateSettings(const _SDeviceStateSettings&) = delete;
    _SDeviceStateSettings& operator=(const _SDeviceStateSettings&) = delete;

    /// Empties every slot but the output streams. Counts, boxes and the viewports override stay.
    void Clear();

    /// Marks the bound targets, states and samplers as used in `frame`, so that no cache ages them out.
    void StampBoundResources(int frame) const;

    Slot<ARasterizerState> RasterizerState;
    Slot<ARasterizerState> DefaultRasterizerState;
    Slot<ADepthStencilState> DepthStencilState;
    Slot<ADepthStencilState> DefaultDepthStencilState;
    Slot<ABlendState> BlendState;
    Slot<ABlendState> DefaultBlendState;

    std::array<Slots<ASamplerState, MAX_SAMPLERS>, MAX_STAGES> Samplers;
    std::array<Slots<IBaseRaster, MAX_SHADER_RESOURCES>, MAX_STAGES> ShaderResources;

    int TargetCount = 0;
    Slots<ATarget, MAX_TARGETS> Targets;
    Slot<ATarget> DepthTarget;

    Slot<AVertexFormat> VertexFormat;
    Slot<AIndexBuffer> IndexBuffer;
    int VertexStreamCount = 0;
    Slots<AVertexBuffer, MAX_VERTEX_STREAMS> VertexStreams;
    /// In 32-bit words, for each stream bound with one; a stream without starts at its buffer's own offset.
    std::array<std::optional<unsigned>, MAX_VERTEX_STREAMS> VertexStreamOffsets;
    int OutputStreamCount = 0;
    Slots<AVertexBuffer, MAX_OUTPUT_STREAMS> OutputStreams;

    /// In pixels from the top left, like the scissor rectangle; all zero until one is bound.
    _Box2 Viewport{0.0f, 0.0f, 0.0f, 0.0f};
    BoxList ViewportsOverride;
    std::array<float, 2> DepthRange{0.0f, 1.0f};
    _Box2 ScissorRect{0.0f, 0.0f, 0.0f, 0.0f};
};

} // namespace Vyr::Devices
