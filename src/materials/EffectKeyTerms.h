#pragma once

// The terms that the material families' effect keys are built from: what a channel's source adds to a key.

#include "vyr/materials/ChannelSources.h"
#include "vyr/materials/MarvaneMaterial.h"
#include "vyr/objects/KString.h"

#include <string_view>

namespace Vyr::Devices::EffectKeyTerms {

/// A fragment source without a key still differs from the other kinds, and from the vertex kind that adds
/// nothing after a level term's label.
inline std::wstring_view FragmentKeyText(UString* key) {
    return key ? key->View() : std::wstring_view(L"Fragment");
}

/// Nothing for a literal; otherwise "_Color" and the kind, or the fragment's key.
inline void AddColorTerm(StringBuilder& key, const ColorSource& source) {
    switch (source.Source()) {
        case ColorSource::SourceLiteral: return;
        case ColorSource::SourceExtra: key += L"_ColorExtra"; return;
        case ColorSource::SourceVertex: key += L"_ColorVertex"; return;
        case ColorSource::SourceMap: key += L"_ColorMap"; return;
        case ColorSource::SourceFragment:
            key += L"_Color";
            key += FragmentKeyText(source.FragmentKey());
            return;
    }
}

/// Nothing for a literal; otherwise the label, then "Map" for a map or the fragment's key.
inline void AddLevelTerm(StringBuilder& key, const wchar_t* label, const FloatSource& source) {
    if (source.Source() == FloatSource::SourceLiteral) {
        return;
    }
    key += label;
    if (source.Source() == FloatSource::SourceMap) {
        key += L"Map";
    } else if (source.Source() == FloatSource::SourceFragment) {
        key += FragmentKeyText(source.FragmentKey());
    }
}

/// "_Beckmann" or "_GGX"; nothing for any other value.
inline void AddMicrofacetTerm(StringBuilder& key, MarvaneMaterialBase::MicrofacetTypeEnum type) {
    if (type == MarvaneMaterialBase::Beckmann) {
        key += L"_Beckmann";
    } else if (type == MarvaneMaterialBase::GGX) {
        key += L"_GGX";
    }
}

/// The surface terms that open the key of every Marvane material: the distribution, the bump, the albedo and
/// the roughness. The anisotropy follows, which each material keys its own way.
inline void AddSurfaceTerms(StringBuilder& key, const MarvaneMaterialBase& material, bool bumpInUse) {
    AddMicrofacetTerm(key, material.SurfaceMicrofacetType());
    if (bumpInUse) {
        key += material.SurfaceBumpIsNormal() ? L"_BumpNormal" : L"_BumpHeight";
    }
    key += L"_albedo";
    AddColorTerm(key, material.SurfaceAlbedo());
    AddLevelTerm(key, L"_rough", material.SurfaceRoughness());
}

/// The surface terms after the anisotropy: the rotation and the cut-out. A literal cut-out below 1 clips in
/// the graph as a mapped one does, and must not share the uncut effect.
inline void AddRotationAndCutoutTerms(StringBuilder& key, const MarvaneMaterialBase& material,
                                      bool cutoutInUse) {
    AddLevelTerm(key, L"_rotat", material.SurfaceRotation());
    AddLevelTerm(key, L"_cutout", material.SurfaceCutout());
    if (cutoutInUse && material.SurfaceCutout().Source() == FloatSource::SourceLiteral) {
        key += L"_cutoutLiteral";
    }
}

} // namespace Vyr::Devices::EffectKeyTerms
