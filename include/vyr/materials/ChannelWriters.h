#pragma once

// Writing one material channel into the parameters of a compiled variant, and what the specialisation
// materials ask of a scheme's lights.

#include "vyr/materials/ChannelSources.h"
#include "vyr/objects/KString.h"

#include <cstdint>

namespace Vyr::Devices {

class ADrawContext;
class AFragmentInstance;
class BasicLightProperties;
class GraphicScheme;
class ParameterValues;

/// The prefix followed directly by the suffix, such as "BumpMap2" and "IsNormal". Null texts add nothing.
VYR_DEVICES_API StringBuilder NameBuilder(const wchar_t* prefix, const wchar_t* suffix);

/// @name Channel writers
/// `indices` maps a variant's semantics to its parameter indices, -1 where the variant lacks one; a channel
/// takes the consecutive entries from `start`. A colour or scalar channel: the value, then the map, its
/// sampler state, transform, tint and invert flag, and for bump amounts the map's adjust factor. A bump map:
/// the texture, its sampler state, transform and texel offset. Every write goes through the typed setters,
/// which ignore an index the variant lacks. The context is not read.
/// @{
/// A literal writes its colour alone; a map writes its five entries but not the value. Any other kind has
/// no map to take them from, and writes nothing.
VYR_DEVICES_API void UpdateColorSourceValues(ADrawContext& context, ParameterValues& target,
                                             ColorSource source, const std::int32_t* indices, int start);
/// A literal is written scaled by 0.01 as a bump amount, negated when `invertBump`. A map writes -10.0 as the
/// value where the variant has it at an index above 0, its five entries and, as a bump amount, an adjust
/// factor of -0.01 for an inverted map and 0.01 otherwise. Any other kind writes nothing.
VYR_DEVICES_API void UpdateFloatSourceValues(ADrawContext& context, ParameterValues& target,
                                             FloatSource source, const std::int32_t* indices, int start,
                                             bool scaleAsBumpAmount, bool invertBump);
/// A height map also writes the size of one texel; one without a raster of its own gives 1/256 by 1/256.
/// Without a texture nothing is written.
VYR_DEVICES_API void UpdateBumpMapValues(ADrawContext& context, ParameterValues& target,
                                         TextureInstance* texture, const std::int32_t* indices, int start,
                                         bool isNormalMap);
/// @}

/// Whether the scheme lists lights and at least one of them casts shadows: among the active light set when
/// it has one, else among the scheme's activated lights (which sorts its instances).
VYR_DEVICES_API bool hasShadowLight(GraphicScheme& scheme);

/// The light's properties when the instance is a light; null otherwise, and for null.
VYR_DEVICES_API BasicLightProperties* getProperties(AFragmentInstance* instance);

} // namespace Vyr::Devices
