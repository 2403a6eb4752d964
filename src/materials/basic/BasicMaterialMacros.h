#pragma once

// The specialisation macros of the basic material, whose values are their bits in a key.

#include "vyr/effects/builtin/BuiltInEffect.h"

namespace Vyr::Devices::BasicMaterial {

// clang-format off
enum class Macro {
    EXTRA_LIGHTS, TINT, SPECULAR, LOCAL_VIEWER, FLIP_BACKFACING_NORMALS, AMBIENT_VERTEX_COLORS,
    DIFFUSE_VERTEX_COLORS, DIFFUSE_VERTEX_COLORS_ALPHA, DIFFUSE_EXTRA_COLOR, BASE_TEXTURE, BASE_TEXTURE_INVERT,
    DECAL_TEXTURE_MODE, REFLECTION, SHADOW, COMPUTE_FOG, NO_COLOR_INTERPOLATION, CLIPPING, ALPHA_TEST,
    POINT_SPRITE, LIGHT_DIRECTIONAL_SINGLE, LIGHT_DIRECTIONAL_MULTIPLE, LIGHT_POINT_SINGLE,
    LIGHT_POINT_MULTIPLE, LIGHT_SPOT_SINGLE, LIGHT_SPOT_MULTIPLE, NUM_DIRECTIONAL_LIGHTS, NUM_POINT_LIGHTS,
    NUM_SPOT_LIGHTS, INSTANCED, SIMPLE_INSTANCED_DRAW, DEPTH_PRIORITY, UV_CLIP, USE_IBL, WEIGHTED_AVERAGE,
    DEPTH_PEELING_INIT, DEPTH_PEELING_PEEL, WEIGHTED_PRODUCT, TARGET_16BIT, DRAW_ORDER_Z, TESSELLATION,
    PNTRIANGLES, BEZIER, RATIONALPATCHES, QUADRICBEZIER, CUBICBEZIER, LINKED_LIST_OIT, STREAMOUT,
    LAYERED_EFFECT, OUTPUT_SSAO_TARGETS, LATLONG_ENVMAP, VCT_VOXELIZATION, VCT_CONETRACING,
    VCT_CONETRACING_G_PASS, MANY_LIGHT, CASCADED_SHADOW, CUTOUT, EXPONENTIAL_VARIANCE_SHADOW,
    Count
};
// clang-format on

constexpr std::int64_t Bit(Macro macro) {
    return std::int64_t{1} << ToBits(macro);
}

template <class... Macros>
constexpr std::int64_t Bits(Macros... macros) {
    return (Bit(macros) | ...);
}

/// The bits whose macros follow from the material's own values alone.
constexpr std::int64_t kMaterialBits = Bits(
    Macro::TINT, Macro::SPECULAR, Macro::AMBIENT_VERTEX_COLORS, Macro::DIFFUSE_VERTEX_COLORS,
    Macro::DIFFUSE_VERTEX_COLORS_ALPHA, Macro::DIFFUSE_EXTRA_COLOR, Macro::BASE_TEXTURE,
    Macro::BASE_TEXTURE_INVERT, Macro::DECAL_TEXTURE_MODE, Macro::INSTANCED, Macro::SIMPLE_INSTANCED_DRAW,
    Macro::UV_CLIP, Macro::DRAW_ORDER_Z, Macro::TESSELLATION, Macro::PNTRIANGLES, Macro::BEZIER,
    Macro::RATIONALPATCHES, Macro::QUADRICBEZIER, Macro::CUBICBEZIER, Macro::STREAMOUT, Macro::CUTOUT);

/// The bits whose macros follow from the scene's lights, shadows and clipping planes.
constexpr std::int64_t kLightBits =
    Bits(Macro::SHADOW, Macro::COMPUTE_FOG, Macro::CLIPPING, Macro::LIGHT_DIRECTIONAL_SINGLE,
         Macro::LIGHT_DIRECTIONAL_MULTIPLE, Macro::LIGHT_POINT_SINGLE, Macro::LIGHT_POINT_MULTIPLE,
         Macro::LIGHT_SPOT_SINGLE, Macro::LIGHT_SPOT_MULTIPLE, Macro::NUM_DIRECTIONAL_LIGHTS,
         Macro::NUM_POINT_LIGHTS, Macro::NUM_SPOT_LIGHTS, Macro::CASCADED_SHADOW,
         Macro::EXPONENTIAL_VARIANCE_SHADOW);

/// The source bits of the Direct3D 12 records: vertex, geometry, pixel, hull and domain.
enum StageBits : std::int64_t {
    VertexStage = 1,
    GeometryStage = 2,
    PixelStage = 4,
    HullStage = 8,
    DomainStage = 16,
    PlainStages = VertexStage | PixelStage,
    TessellationStages = VertexStage | PixelStage | HullStage | DomainStage,
    StreamOutStages = VertexStage | HullStage | DomainStage,
};

} // namespace Vyr::Devices::BasicMaterial
