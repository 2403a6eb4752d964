// Setting a blend fragment's values on an effect instance, by the parameter names of its copy.

#include "foundation/NewOrNull.h"
#include "vyr/effects/EffectInstance.h"
#include "vyr/effects/RenderEffect.h"
#include "vyr/effects/parameters/ParameterInterfaces.h"
#include "vyr/effects/parameters/ParameterSet.h"
#include "vyr/effects/parameters/ParameterValues.h"
#include "vyr/fragments/BlendFragments.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/textures/TextureInstance.h"

#include <memory>

namespace Vyr::Utilities::ShadeFragment {
namespace {

using namespace Devices;

/// The index of prefix + suffix in the effect's parameters; -1 when it has none, which the setters ignore.
int IndexOf(const AParameterSet& parameters, const UString* prefix, std::wstring_view suffix) {
    // A prefix "Diffuse" with the suffix "_in0" looks up "Diffuse_in0". The prefix is read without
    // a check, so callers must have one.
    std::wstring name(prefix->View());
    name += suffix;
    return parameters.IndexOfName(Intern(name));
}

/// The uber material's instance answers to its interface name; the material effects fill it.
UberAdvancedMaterialEffectInstance* AsUber(EffectInstance* instance) {
    // Interned once, on the first call, and kept for the later ones. A null instance gives null,
    // which callers take as "not the uber material".
    static UString* const id = Intern(L"UberAdvancedMaterialEffectInstance");
    return instance ? static_cast<UberAdvancedMaterialEffectInstance*>(instance->GetInterface(id)) : nullptr;
}

// A null name means that the caller has no such parameter; it becomes -1 like a name that is not
// found.
int IndexOf(const AParameterSet& parameters, const UString* name) {
    return name ? parameters.IndexOfName(name) : -1;
}

} // namespace

// Copies the state of `map` into the parameters with the given names. `map` must not be null. The
// names for transform, tint and invert are optional: when one is null, the matching property of
// the map is not even read.
void SetMapFragmentValues(const AParameterSet& parameters, ParameterValues& values, TextureInstance* map,
                          UString* mapName, UString* samplerName, UString* transformName, UString* tintName,
                          UString* invertName) {
    values.AsTexture(IndexOf(parameters, mapName), map);
    values.AsSampler(IndexOf(parameters, samplerName), map->SamplerState());
    if (transformName) {
        const int transform = IndexOf(parameters, transformName);
        values.AsMatrix(transform, map->Transform());
        // The map carries a note of which parameter holds its transform, under one fixed key. An
        // attachment already there is tried first with Set, and Add follows if that reports
        // failure.
        UString* const key = Intern(L"ParameterDependencyInfo");
        auto dependency = MakeUnique<ParameterDependencyInfo>(transform);
        // Ownership passes to the map only when one of the two calls succeeds. If both fail,
        // `dependency` still owns the note and frees it at the end of the block.
        if (map->SetIDeleteAttachment(key, dependency.get()) ||
            map->AddIDeleteAttachment(key, dependency.get())) {
            dependency.release(); // the map holds it now
        }
    }
    if (tintName) {
        values.AsFloat3(IndexOf(parameters, tintName), map->Brightness());
    }
    if (invertName) {
        values.AsBool(IndexOf(parameters, invertName), map->Invert());
    }
}

// Sets the two operands of a blend without a map. `channel` matters to the uber material alone,
// which in turn needs no prefix; on the other path both `instance` and `prefix` must be set.
bool ApplyBlendFragmentValues(EffectInstance* instance, UString* prefix, const vec4<float>& in0,
                              const vec4<float>& in1, BlendSourceEnum channel) {
    if (UberAdvancedMaterialEffectInstance* uber = AsUber(instance)) {
        return ApplyUberBlendFragmentValues(*uber, in0, in1, channel);
    }
    const AParameterSet& parameters = instance->Effect()->Parameters();
    instance->Values().AsFloat4(IndexOf(parameters, prefix, L"_in0"), in0);
    instance->Values().AsFloat4(IndexOf(parameters, prefix, L"_in1"), in1);
    return true;
}

// Sets the channel's own value, the factor where the blend leaves one open, and then everything
// the map brings. `source` and `channel` are passed on to the uber material and not used
// otherwise. False means that nothing was set, unless it comes from the uber material's function.
bool ApplyBlendFragmentValues(EffectInstance* instance, BlendFunctionEnum function, UString* prefix,
                              const vec4<float>& value, TextureInstance* map, float factor, SourceEnum source,
                              BlendSourceEnum channel) {
    if (!instance || !map) {
        return false;
    }
    if (UberAdvancedMaterialEffectInstance* uber = AsUber(instance)) {
        return ApplyUberBlendFragmentValues(*uber, function, value, map, factor, source, channel);
    }
    // Checked after the uber branch because that one works without a prefix.
    if (!prefix) {
        return false;
    }
    const AParameterSet& parameters = instance->Effect()->Parameters();
    ParameterValues& values = instance->Values();
    // For the colour blends whose input is a float3; w is dropped.
    const vec3<float> rgb(value.x, value.y, value.z);
    bool hasFactor = false;
    // The suffixes are the open inputs of the graph's root: `in0` for the multiplying blends,
    // `start` for the lerps. They must agree with the wiring in `Build`.
    switch (function) {
        case BlendFunctionEnum::MultiplyColorWithMap:
            values.AsFloat3(IndexOf(parameters, prefix, L"_in0"), rgb);
            break;
        case BlendFunctionEnum::MultiplyFloatWithMapAlpha:
            values.AsFloat(IndexOf(parameters, prefix, L"_in0"), value.x);
            break;
        // The graph leaves `factor` unwired, so it has to be set from outside.
        case BlendFunctionEnum::LerpColorToMap:
            values.AsFloat3(IndexOf(parameters, prefix, L"_start"), rgb);
            hasFactor = true;
            break;
        // No factor here: the graph takes it from the map's alpha, and the `factor` argument has
        // no effect.
        case BlendFunctionEnum::LerpColorToMapAlpha:
            values.AsFloat3(IndexOf(parameters, prefix, L"_start"), rgb);
            break;
        case BlendFunctionEnum::LerpFloatToMap:
            values.AsFloat(IndexOf(parameters, prefix, L"_start"), value.x);
            hasFactor = true;
            break;
        case BlendFunctionEnum::MultiplyAlphaWithMapAlpha:
            values.AsFloat4(IndexOf(parameters, prefix, L"_in0"), value);
            break;
        // After the report the first component still goes to `_in0`, the map's values are still
        // set below, and the result is true.
        default:
            ObjModel::Error(L"ApplyBlendFragmentValues: Unknown blend function.");
            values.AsFloat(IndexOf(parameters, prefix, L"_in0"), value.x);
            break;
    }
    if (hasFactor) {
        values.AsFloat(IndexOf(parameters, prefix, L"_factor"), factor);
    }
    // Builds the full parameter name, as the setter below takes names and not suffixes.
    const auto name = [&](std::wstring_view suffix) {
        std::wstring text(prefix->View());
        text += suffix;
        return Intern(text);
    };
    // The middle part is the name of the graph's map member, so renaming that copy would break
    // these lookups. With the prefix "Diffuse" the first name is "Diffuse_texture2Transform_map".
    // All five names are given, so transform, tint and invert are set too.
    SetMapFragmentValues(parameters, values, map, name(L"_texture2Transform_map"),
                         name(L"_texture2Transform_samp"), name(L"_texture2Transform_texTransform"),
                         name(L"_texture2Transform_texTint"), name(L"_texture2Transform_texInvert"));
    return true;
}

} // namespace Vyr::Utilities::ShadeFragment
