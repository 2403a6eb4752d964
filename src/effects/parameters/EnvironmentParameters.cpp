// The system parameters of image-based and environment lighting, which read the lights area's instances.

#include "effects/parameters/SystemParameterRows.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/effects/parameters/EnvironmentMaps.h"
#include "vyr/effects/parameters/ParameterSet.h"
#include "vyr/fragments/Fragment.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/lights/IBLInstance.h"
#include "vyr/states/DeviceState.h"
#include "vyr/textures/Texture.h"
#include "vyr/textures/TextureInstance.h"

namespace Vyr::Devices {
namespace {

using Target = IParameterActivationTarget;
using G = EParameterActivationGroup;

// Radiance and glossy maps share the specular target, but `FindIBLMap` returns before it would ask
// for the glossy one.
UString* TargetOf(EEnvironmentMap kind) {
    return kind == EEnvironmentMap::Irradiance ? VYR_NAME(L"IrradianceEnv") : VYR_NAME(L"SpecularEnv");
}

/// The texture held by the fragment's input of that name; null without one.
TextureInstance* TextureInput(AFragment& fragment, UString* name) {
    // The type is tested before `AsTexture`, so an input of that name that holds something else
    // counts as no texture.
    const AParameter* input = fragment.Inputs()[name];
    return input && input->IsTextureType() ? input->AsTexture() : nullptr;
}

/// A latitude-longitude map or a cube can be sampled; other shapes cannot.
bool Samplable(const TextureInstance& texture) {
    // A texture that is not an `ASimpleTexture` has no shape to ask for and is accepted.
    const auto* simple = InterfaceCast<ASimpleTexture>(texture.TheTexture());
    return !simple || simple->EnvMapType() == EEnvMapType::LatitudeLongitude ||
           simple->EnvMapType() == EEnvMapType::Cube;
}

/// Visits the scheme's instances of a class from the last to the first, until `visit` answers true.
template <class Instance, class Visit>
void FromTheLast(GraphicScheme& scheme, Visit visit) {
    // Walking backwards gives later instances precedence over earlier ones. Instances of other
    // classes are passed over without a call to `visit`.
    for (int i = scheme.InstanceCount() - 1; i >= 0; --i) {
        if (auto* instance = InterfaceCast<Instance>(scheme.Instance(i)); instance && visit(*instance)) {
            return;
        }
    }
}

// The first input of a 2D or cube type decides. If it holds no texture the result is null, and
// later inputs are not tried.
TextureInstance* EnvironmentTexture(const EnvironmentInstance& environment) {
    AFragment* fragment = environment.ShaderFragment();
    if (!fragment) {
        return nullptr;
    }
    for (AParameter* input : fragment->Inputs()) {
        if (input->Type() == EParameterType::Texture2 || input->Type() == EParameterType::TextureCube) {
            return input->AsTexture();
        }
    }
    return nullptr;
}

// The first flag follows the sampler: it is true only when the map has a sampler that linearizes
// sRGB. Without a map a null texture is still sent, which replaces one bound earlier.
void EnvironmentMap(ADrawContext& context, const AParameter& parameter, Target& target,
                    EEnvironmentMap kind) {
    const TextureInstance* map = FindIBLMap(context.ActiveGraphicScheme(), kind);
    const ASamplerState* sampler = map ? map->SamplerState() : nullptr;
    target.ActivateTexture(parameter, map ? map->TheTextureByLOD(context.ActiveTextureLOD()) : nullptr,
                           sampler && sampler->LinearizeSRGB(), false);
}

// Repeats the search of `EnvironmentMap`, so that texture and sampler come from the same instance.
void EnvironmentSampler(ADrawContext& context, const AParameter& parameter, Target& target,
                        EEnvironmentMap kind) {
    const TextureInstance* map = FindIBLMap(context.ActiveGraphicScheme(), kind);
    target.ActivateSampler(parameter, map ? map->SamplerState() : nullptr);
}

// The function and the map kind are template arguments, so the lambda needs no capture and one
// pair of functions serves all the map rows.
template <void (*Activate)(ADrawContext&, const AParameter&, Target&, EEnvironmentMap), EEnvironmentMap Kind>
constexpr SystemParameterRow MapRow(std::wstring_view semantic) {
    return {semantic, G::Lighting,
            [](ADrawContext& context, const AParameter*& parameter, const ParameterValues*, int,
               Target* target) { Activate(context, *parameter, *target, Kind); }};
}

template <void (*Activate)(ADrawContext&, const AParameter&, Target&)>
constexpr SystemParameterRow Row(std::wstring_view semantic) {
    return {semantic, G::Lighting,
            [](ADrawContext& context, const AParameter*& parameter, const ParameterValues*, int,
               Target* target) { Activate(context, *parameter, *target); }};
}

// The last IBL instance that has an irradiance shader wins; those without one are passed over.
// Only when there is none does the last environment instance aimed at "IrradianceEnv" take its
// place.
void Irradiance(ADrawContext& context, const AParameter& parameter, Target& target) {
    GraphicScheme& scheme = context.ActiveGraphicScheme();
    bool sent = false;
    FromTheLast<IBLInstance>(scheme, [&](IBLInstance& ibl) {
        if (ibl.IrradianceShader()) {
            target.ActivateIrradianceEnvParameters(parameter, &ibl);
            sent = true;
        }
        // `sent` does two jobs: it ends the walk and keeps the fallback from running.
        return sent;
    });
    if (!sent) {
        FromTheLast<EnvironmentInstance>(scheme, [&](EnvironmentInstance& environment) {
            const bool feeds = environment.TargetParamName() == VYR_NAME(L"IrradianceEnv");
            if (feeds) {
                target.ActivateIrradianceEnvParameters(parameter, &environment);
            }
            return feeds;
        });
    }
}

// Begins like `Irradiance`, with the specular shader in place of the irradiance one, but the
// fallback does not stop at the first match.
void Radiance(ADrawContext& context, const AParameter& parameter, Target& target) {
    GraphicScheme& scheme = context.ActiveGraphicScheme();
    bool sent = false;
    FromTheLast<IBLInstance>(scheme, [&](IBLInstance& ibl) {
        if (ibl.SpecularShader()) {
            target.ActivateRadianceEnvParameters(parameter, &ibl);
            sent = true;
        }
        return sent;
    });
    if (!sent) {
        // Every environment that feeds the specular input, the last one first.
        FromTheLast<EnvironmentInstance>(scheme, [&](EnvironmentInstance& environment) {
            if (environment.TargetParamName() == VYR_NAME(L"SpecularEnv")) {
                target.ActivateRadianceEnvParameters(parameter, &environment);
            }
            // Answering false keeps the walk going. With environments A and B both aimed at
            // "SpecularEnv", the target is called for B and then for A.
            return false;
        });
    }
}

// Looks at the last IBL instance alone, since the visit always answers true. If that one has no
// specular shader nothing is sent, and environments are not consulted.
void Gloss(ADrawContext& context, const AParameter& parameter, Target& target) {
    FromTheLast<IBLInstance>(context.ActiveGraphicScheme(), [&](IBLInstance& ibl) {
        if (ibl.SpecularShader()) {
            target.ActivateGlossEnvParameters(parameter, &ibl);
        }
        return true;
    });
}

using K = EEnvironmentMap;

// Each map kind needs a texture row and a sampler row. The radiance map answers to two names, so
// it has two of each.
constexpr SystemParameterRow kRows[] = {
    Row<Irradiance>(L"iblirradiance"),
    Row<Radiance>(L"iblradiance"),
    Row<Gloss>(L"iblgloss"),
    MapRow<EnvironmentMap, K::Radiance>(L"environmentradiancemap"),
    MapRow<EnvironmentMap, K::Radiance>(L"radianceenvironmentmap"),
    MapRow<EnvironmentMap, K::Glossy>(L"environmentglossymap"),
    MapRow<EnvironmentMap, K::Irradiance>(L"environmentirradiancemap"),
    MapRow<EnvironmentSampler, K::Radiance>(L"environmentradiancemapsampler"),
    MapRow<EnvironmentSampler, K::Radiance>(L"radianceenvironmentmapSampler"),
    MapRow<EnvironmentSampler, K::Glossy>(L"environmentglossymapsampler"),
    MapRow<EnvironmentSampler, K::Irradiance>(L"environmentirradiancemapsampler"),
};

} // namespace

// Searches the IBL instances from the last, then, for radiance and irradiance, the environments.
// If the last IBL instance has an empty "radiance_tex" and the one before it holds a cube there,
// that cube is returned.
TextureInstance* FindIBLMap(GraphicScheme& scheme, EEnvironmentMap kind) {
    TextureInstance* found = nullptr;
    // `found` alone cannot tell "nothing yet" from "settled as null"; `ended` marks the second
    // case, which must not fall through to the environments.
    bool ended = false;
    FromTheLast<IBLInstance>(scheme, [&](IBLInstance& ibl) {
        AFragment* shader = kind == K::Irradiance ? ibl.IrradianceShader() : ibl.SpecularShader();
        if (!shader) {
            // An instance without the needed shader settles the search as null: neither earlier
            // instances nor environments are tried.
            return ended = true;
        }
        TextureInstance* texture = nullptr;
        switch (kind) {
            case K::Radiance: texture = TextureInput(*shader, VYR_NAME(L"radiance_tex")); break;
            case K::Glossy: texture = TextureInput(*shader, VYR_NAME(L"glossy_tex")); break;
            case K::Irradiance:
                texture = TextureInput(*shader, VYR_NAME(L"tex"));
                // "cube" is tried only when the shader has no input named "tex" at all. A "tex"
                // that exists but holds no texture does not lead to it.
                if (!shader->Inputs().Contains(VYR_NAME(L"tex"))) {
                    texture = TextureInput(*shader, VYR_NAME(L"cube"));
                }
                break;
        }
        if (!texture) {
            // An empty input passes the search on to the instance before.
            return false;
        }
        // A map of a shape that cannot be sampled also ends the search with null, instead of
        // letting an earlier instance supply one.
        found = Samplable(*texture) ? texture : nullptr;
        return ended = true;
    });
    // Glossy maps come from IBL instances alone, so there is no fallback for them.
    if (ended || kind == K::Glossy) {
        return found;
    }
    FromTheLast<EnvironmentInstance>(scheme, [&](EnvironmentInstance& environment) {
        if (environment.TargetParamName() != TargetOf(kind)) {
            return false;
        }
        // An environment without a texture does not end the walk, so an earlier one with the same
        // target may still supply the map.
        found = EnvironmentTexture(environment);
        return found != nullptr;
    });
    return found;
}

std::span<const SystemParameterRow> EnvironmentParameterRows() {
    return kRows;
}

} // namespace Vyr::Devices
