#pragma once

#include "vyr/foundation/Object.h"
#include "vyr/objects/AutoPtr.h"
#include "vyr/objects/World.h"
#include "vyr/objects/math/Matrix.h"
#include "vyr/objects/math/Vector.h"
#include "vyr/textures/TextureInstance.h"

#include <cstddef>
#include <cstdint>

namespace Vyr::Devices {

/// What a photometric light's lighting mode and shape write before the light is drawn.
struct SLightDesc {
    /// The shader structure "LightDesc", byte for byte: sixteen-byte rows.
    struct _LightRaw {
        /// Light type, lighting mode, affects diffuse (0/1), affects specular (0/1).
        vec4<std::int32_t> LightType{0, 0, 1, 1};
        vec4<float> LightParam1{0, 0, 0, 0};  ///< Position; near range.
        vec4<float> LightParam2{0, -1, 0, 1}; ///< Unit direction; far range.
        vec4<float> LightParam3{0, 0, 1, 1};  ///< Up vector; intensity.
        vec4<float> LightParam4{1, 1, 1, 0};  ///< Colour; cosine of half the field of view.
        /// Cosines of half the inner and outer angles, falloff.
        vec4<float> SpotProps{0.8f, 0.2f, 1, 1};
        vec4<float> SpotAttenuation{1, 0, 0, 0};
        mat4<float> LightIWMat; ///< The inverse of the light's world matrix.
        vec4<float> ShapeProps{0, 0, 0, 0};
    };

    /// Owned by the light or by an array of lights.
    _LightRaw* raw = nullptr;
    /// The web texture of a measured distribution; empty otherwise.
    AutoPtr<TextureInstance> webTexture;
    /// The geometry of an area light's shape; empty otherwise.
    AutoPtr<Objects::IWorld> shapeGeometry;
};

static_assert(sizeof(SLightDesc::_LightRaw) == 192, "the record is a shader structure");
static_assert(offsetof(SLightDesc::_LightRaw, SpotProps) == 80);
static_assert(offsetof(SLightDesc::_LightRaw, LightIWMat) == 112);
static_assert(offsetof(SLightDesc::_LightRaw, ShapeProps) == 176);

} // namespace Vyr::Devices
