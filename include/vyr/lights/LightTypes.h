#pragma once

#include "vyr/foundation/Fwd.h"

#include <array>
#include <cstdint>

namespace Vyr::Devices {

/// The kinds of scene light. Properties keep the kind in one byte.
enum class ELightType : std::int32_t {
    Invalid = 0,
    Point = 1,
    Spot = 2,
    Directional = 3,
    Line = 4,
    Circle = 5,
    Disc = 6,
    Rect = 7,
    Sphere = 8,
    Cylinder = 9,
    User = 10,
};

inline constexpr int LIGHT_TYPE_COUNT = 11;

/// The name of each light type, by its value; fragment names are made from them.
inline constexpr std::array<const wchar_t*, LIGHT_TYPE_COUNT> LightTypeNames = {
    L"Invalid", L"Point", L"Spot",   L"Directional", L"Line", L"Circle",
    L"Disc",    L"Rect",  L"Sphere", L"Cylinder",    L"User",
};

/// The record that a light writes for the light cache: nine rows of sixteen bytes, uploaded unchanged into
/// the structured buffer that shaders read as "LightInfoArray".
struct LightShadingData {
    /// The kind codes of the second row.
    static constexpr std::uint32_t KIND_DIRECTIONAL = 0x10000;
    static constexpr std::uint32_t KIND_POINT = 0x20000;
    static constexpr std::uint32_t KIND_SPOT = 0x30000;
    /// The flags of the third row: every light sets the first two; a light with a shadow map adds the third.
    static constexpr std::uint32_t FLAG_LIT = 3;
    static constexpr std::uint32_t FLAG_SHADOW_MAP = 4;
    /// No photometric profile in the atlas.
    static constexpr std::int32_t NO_ATLAS_ENTRY = -1;

    float color[3];
    float intensity;
    float position[3];
    std::uint32_t kind;
    float direction[3];
    std::uint32_t flags;
    float up[3];
    std::int32_t atlasIndex;
    float atlasOrigin[2];
    float atlasSize[2];
    float ambientColor[3];
    float ambientScale;
    float specularColor[3];
    float specularScale;
    float attenuation[3];
    float range;
    float coneCosines[2];
    float reserved[2];
};

static_assert(sizeof(LightShadingData) == 144, "shaders read the records as they are written");

} // namespace Vyr::Devices
