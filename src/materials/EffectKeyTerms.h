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

} // namespace Vyr::Devices::EffectKeyTerms
