#pragma once

// What the source generators share: the casts and tests of parameters and fragments that the texts depend on,
// and the number texts.

#include "vyr/fragments/Fragment.h"
#include "vyr/fragments/FragmentGraph.h"
#include "vyr/objects/Text.h"

#include <string>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace Vyr::Devices::Generator {

using EType = EParameterType;

inline AFragmentParameter* FragmentParameterOf(const AParameter* p) {
    return p ? static_cast<AFragmentParameter*>(
                   const_cast<AParameter*>(p)->GetInterface(AFragmentParameter::InterfaceID()))
             : nullptr;
}

inline AFragment* OwnerOf(const AParameter* p) {
    const AFragmentParameter* fp = FragmentParameterOf(p);
    return fp ? fp->Parent() : nullptr;
}

inline InParameter* AsInput(AParameter* p) {
    return p ? static_cast<InParameter*>(p->GetInterface(InParameter::InterfaceID())) : nullptr;
}

inline OutParameter* AsOutput(AParameter* p) {
    return p ? static_cast<OutParameter*>(p->GetInterface(OutParameter::InterfaceID())) : nullptr;
}

/// The shade fragment that owns a parameter; null for a parameter of no fragment or of another kind.
inline ShadeFragment* ShadeOf(const AFragmentParameter* p) {
    AFragment* owner = p ? p->Parent() : nullptr;
    return owner ? static_cast<ShadeFragment*>(owner->GetInterface(ShadeFragment::InterfaceID())) : nullptr;
}

/// The graph that holds a fragment's graph and is held by none.
inline FragmentGraph* OutermostOf(const AFragment* fragment) {
    FragmentGraph* graph = fragment ? fragment->Parent() : nullptr;
    while (graph && graph->Parent()) {
        graph = graph->Parent();
    }
    return graph;
}

/// The block under which GLSL from version 3 on writes the members of a stage's output.
inline const char* OutputBlockPrefix(EShaderType stage) {
    switch (stage) {
        case EShaderType::Vertex: return "VS_OUT.";
        case EShaderType::Geometry: return "GEO_OUT.";
        case EShaderType::Hull: return "HS_OUT[gl_InvocationID].";
        case EShaderType::Domain: return "DS_OUT.";
        default: return "";
    }
}

inline UStringA* StructNameOf(const AParameter* p) {
    const AFragmentParameter* fp = FragmentParameterOf(p);
    return fp ? fp->StructName() : nullptr;
}

inline bool IsKind(const AFragment* fragment, EFragmentType type) {
    return fragment && fragment->FragmentType() == type;
}

inline bool IsStructure(const AFragment* fragment) {
    return IsKind(fragment, EFragmentType::Structure);
}

inline bool IsTextureOrStructType(EType type) {
    return type == EType::Struct || (type >= EType::Texture1 && type <= EType::TextureCube);
}

inline bool HasFlag(const AParameter* p, std::uint32_t flag) {
    return p && p->TestFlag(flag);
}

inline bool IsRequirementOnly(const AParameter* p) {
    return HasFlag(p, AParameter::FlagRequirementOnly);
}

/// The implementation of a shade fragment for a generator's renderer, language and version.
inline ABaseImplementation* ImplementationOf(const AFragment* fragment, UString* renderer, UString* language,
                                             float version) {
    const auto* shade = dynamic_cast<const ShadeFragment*>(fragment);
    return shade ? shade->Implementation(renderer, language, version, ShadeFragment::LATEST_VERSION)
                 : nullptr;
}

inline SourceImplementation* AsSource(ABaseImplementation* implementation) {
    return dynamic_cast<SourceImplementation*>(implementation);
}

/// Whether an interpolant's implementation has a text of its own, which a pixel stage reads by name.
inline bool HasOwnSource(ABaseImplementation* implementation) {
    const SourceImplementation* source = AsSource(implementation);
    return source && source->Source(0) != nullptr;
}

/// Appends a name as UTF-8. Names are nearly always ASCII, which needs no conversion.
inline void AppendName(StringBuilderA& out, const UString* name) {
    constexpr std::size_t kShort = 128;
    const std::wstring_view text = ViewOf(name);
    char ascii[kShort];
    if (text.size() <= kShort) {
        // One pass without a branch per character: the bits of all of them tell at the end whether the copy
        // holds.
        std::uint32_t bits = 0;
        std::size_t i = 0;
#if defined(__SSE2__)
        if constexpr (sizeof(wchar_t) == 4) {
            // Eight characters at a time: packed to bytes, which are the characters when every one is ASCII.
            __m128i all = _mm_setzero_si128();
            for (; i + 8 <= text.size(); i += 8) {
                const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
                const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i + 4));
                all = _mm_or_si128(all, _mm_or_si128(low, high));
                const __m128i shorts = _mm_packs_epi32(low, high);
                _mm_storel_epi64(reinterpret_cast<__m128i*>(ascii + i), _mm_packus_epi16(shorts, shorts));
            }
            all = _mm_or_si128(all, _mm_srli_si128(all, 8));
            all = _mm_or_si128(all, _mm_srli_si128(all, 4));
            bits = static_cast<std::uint32_t>(_mm_cvtsi128_si32(all));
        }
#endif
        for (; i < text.size(); ++i) {
            bits |= static_cast<std::uint32_t>(text[i]);
            ascii[i] = static_cast<char>(text[i]);
        }
        if (bits < 0x80) {
            out += std::string_view(ascii, text.size());
            return;
        }
    }
    out += name;
}

/// Shortest text that reads back as the same float, always with a point or an exponent, so that every
/// shading language takes it as a floating-point literal. Never depends on the locale.
inline std::string FloatText(float value) {
    std::string text = NumberText(value);
    if (text.find_first_of(".eEn") == std::string::npos) {
        text += ".0";
    }
    return text;
}

/// Components joined by ", " inside "name(" and ")".
template <class Component>
void AppendConstructor(StringBuilderA& out, const char* name, const Component* components, int count,
                       const char* open = "(", const char* close = ")") {
    out.Add(name, open);
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            out += ", ";
        }
        if constexpr (std::is_same_v<Component, float>) {
            out += FloatText(components[i]);
        } else {
            out += components[i];
        }
    }
    out += close;
}

} // namespace Vyr::Devices::Generator
