/*
 * Copies the values of material channels and bump maps into an effect's parameter values, and
 * looks up facts about lights. The caller passes a table of parameter indices and the position
 * where one channel's entries begin. The writers add fixed offsets to that position, so the table
 * must keep the order of the enums below. Colour and scalar channels write either a literal or a
 * map's entries, the latter through one shared helper. Nothing is kept between calls.
 */
#include "vyr/materials/ChannelWriters.h"

#include "vyr/effects/parameters/ParameterValues.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/lights/LightInstance.h"
#include "vyr/lights/LightSet.h"
#include "vyr/textures/Raster.h"
#include "vyr/textures/TextureInstance.h"

namespace Vyr::Devices {

namespace {

/// Where a channel's entries lie, counted from its first.
enum ChannelEntry : int { Value = 0, Map, Sampler, Transform, Tint, Invert, AdjustFactor };
// A bump map's block has no value entry, so its offsets are not those of a channel: offset 3 is
// the texel size here and the transform there.
enum BumpEntry : int { BumpTexture = 0, BumpSampler, BumpTransform, BumpTexelOffset };

/// The texel size of a map whose raster is missing or empty, as the fragment-built materials use.
constexpr vec2<float> kFallbackTexelSize{1.0f / 256.0f, 1.0f / 256.0f};

constexpr float kBumpAmountScale = 0.01f;
/// Tells the program that the scalar comes from its map.
constexpr float kMappedValue = -10.0f;

/// The five entries that a map writes after the channel's value.
void WriteMap(ParameterValues& target, TextureInstance& map, const std::int32_t* indices, int start) {
    target.AsTexture(indices[start + Map], &map);
    target.AsSampler(indices[start + Sampler], map.SamplerState());
    target.AsMatrix(indices[start + Transform], map.Transform());
    target.AsFloat3(indices[start + Tint], map.Brightness());
    target.AsBool(indices[start + Invert], map.Invert());
}

} // namespace

StringBuilder NameBuilder(const wchar_t* prefix, const wchar_t* suffix) {
    StringBuilder name(256);
    name.Add(prefix, suffix);
    return name;
}

void UpdateColorSourceValues(ADrawContext&, ParameterValues& target, ColorSource source,
                             const std::int32_t* indices, int start) {
    // A source that is neither a literal nor has a map leaves the target untouched.
    if (source.Source() == ColorSource::SourceLiteral) {
        target.AsFloat3(indices[start + Value], source.Literal());
    } else if (TextureInstance* map = source.Map()) {
        WriteMap(target, *map, indices, start);
    }
}

void UpdateFloatSourceValues(ADrawContext&, ParameterValues& target, FloatSource source,
                             const std::int32_t* indices, int start, bool scaleAsBumpAmount,
                             bool invertBump) {
    if (source.Source() == FloatSource::SourceLiteral) {
        // A bump literal of 30 is written as 0.3, or as -0.3 when inverted. Without the bump scale
        // it goes out as 30, and `invertBump` has no effect.
        const float factor = !scaleAsBumpAmount ? 1.0f : invertBump ? -kBumpAmountScale : kBumpAmountScale;
        target.AsFloat(indices[start + Value], source.Literal() * factor);
        return;
    }
    TextureInstance* map = source.Map();
    if (!map) {
        return;
    }
    // Index 0 is left alone, as the program has always had it.
    if (indices[start + Value] > 0) {
        target.AsFloat(indices[start + Value], kMappedValue);
    }
    WriteMap(target, *map, indices, start);
    // A mapped amount is not known here, so its scale travels as a separate factor. The sign
    // follows the map's own invert flag, not `invertBump`.
    if (scaleAsBumpAmount) {
        target.AsFloat(indices[start + AdjustFactor], map->Invert() ? -kBumpAmountScale : kBumpAmountScale);
    }
}

void UpdateBumpMapValues(ADrawContext&, ParameterValues& target, TextureInstance* texture,
                         const std::int32_t* indices, int start, bool isNormalMap) {
    if (!texture) {
        return;
    }
    target.AsTexture(indices[start + BumpTexture], texture);
    target.AsSampler(indices[start + BumpSampler], texture->SamplerState());
    target.AsMatrix(indices[start + BumpTransform], texture->Transform());
    // A raster of 512 by 256 gives (1/512, 1/256); the size test keeps zero out of the divisions.
    // For a normal map the fourth index is never read.
    if (!isNormalMap) {
        const IBaseRaster* raster = texture->TheTexture();
        const bool sized = raster && raster->Width() > 0 && raster->Height() > 0;
        target.AsFloat2(indices[start + BumpTexelOffset],
                        sized ? vec2<float>(1.0f / static_cast<float>(raster->Width()),
                                            1.0f / static_cast<float>(raster->Height()))
                              : kFallbackTexelSize);
    }
}

bool hasShadowLight(GraphicScheme& scheme) {
    if (scheme.LightCount() == 0) {
        return false;
    }
    // An active light set decides alone, even when its count is zero; the scheme's own count
    // serves only when there is no set.
    if (const LightSet* set = scheme.ActivateLightSet()) {
        return set->mShadowedCount >= 1;
    }
    return scheme.ShadowedLightCount() >= 1;
}

// Null when the fragment is not a light instance, so the caller must test the answer.
BasicLightProperties* getProperties(AFragmentInstance* instance) {
    LightInstance* light = InterfaceCast<LightInstance>(instance);
    return light ? &light->LightProperties() : nullptr;
}

} // namespace Vyr::Devices
