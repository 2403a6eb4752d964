#pragma once

// What the source generators share: the casts and tests of parameters and fragments that the texts depend on,
// and the number texts.

#include "vyr/fragments/Fragment.h"
#include "vyr/fragments/FragmentGraph.h"
#include "vyr/objects/Text.h"

#include <charconv>
#include <cmath>
#include <cstring>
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

/// The block from which GLSL from version 3 on reads the members of a stage's input. The geometry stage's
/// is an array indexed by its vertex loop, as HLSL reads "inputs[i]."; the domain stage's is the patch's
/// control points, and a value handed on unchanged is read from the first, as HLSL reads it from its patch.
inline const char* InputBlockPrefix(EShaderType stage) {
    switch (stage) {
        case EShaderType::Geometry: return "GEO_IN[i].";
        case EShaderType::Hull: return "HS_IN[gl_InvocationID].";
        case EShaderType::Domain: return "DS_IN[0].";
        case EShaderType::Pixel: return "PIX_IN.";
        default: return "";
    }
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

/// Whether GLSL of `version` writes the values between stages as interface blocks: from 3 on.
inline bool WritesBlocks(float version) {
    return version > 2.9f;
}

/// Whether HLSL of `version` writes its technique in the form of HLSL 10: from 10 on.
inline bool TakesHLSL10Form(float version) {
    return version >= 9.9999f;
}

/// A fragment that hands a value of an earlier stage on: an interpolant or a geometry interpolant.
inline bool IsInterpolant(const AFragment* fragment) {
    return IsKind(fragment, EFragmentType::Interpolant) || IsKind(fragment, EFragmentType::GeomInterpolant);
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

/// Text put together on the stack and appended to a builder in one piece, where each piece would otherwise
/// be a copy into the builder of its own. What is pending reaches the builder at `Flush` and at the end of
/// the scope; flush before anything else writes to that builder.
class PendingText {
public:
    explicit PendingText(StringBuilderA& out) : mOut(out) {}
    PendingText(const PendingText&) = delete;
    PendingText& operator=(const PendingText&) = delete;
    ~PendingText() { Flush(); }

    void Flush() {
        if (mSize > 0) {
            mOut += std::string_view(mBuffer, mSize);
            mSize = 0;
        }
    }

    /// A literal, whose length the compiler knows.
    template <std::size_t N>
    PendingText& operator<<(const char (&literal)[N]) {
        constexpr std::size_t length = N - 1;
        static_assert(length <= kCapacity);
        Room(length);
        std::memcpy(mBuffer + mSize, literal, length);
        mSize += length;
        return *this;
    }

    PendingText& operator<<(std::string_view text) {
        if (text.size() > kCapacity) {
            Flush();
            mOut += text;
            return *this;
        }
        Room(text.size());
        std::memcpy(mBuffer + mSize, text.data(), text.size());
        mSize += text.size();
        return *this;
    }

    PendingText& operator<<(int value) {
        Room(kNumberRoom);
        mSize = static_cast<std::size_t>(std::to_chars(mBuffer + mSize, mBuffer + kCapacity, value).ptr -
                                         mBuffer);
        return *this;
    }

    /// A name as UTF-8: copied here when it is ASCII and short, which names nearly always are, else
    /// converted by the builder after what is pending.
    PendingText& Name(const UString* name) {
        const std::wstring_view text = ViewOf(name);
        if (text.size() <= kShortName) {
            Room(text.size());
            if (CopyAscii(text, mBuffer + mSize)) {
                mSize += text.size();
                return *this;
            }
        }
        Flush();
        mOut += name;
        return *this;
    }

private:
    static constexpr std::size_t kCapacity = 1024;
    static constexpr std::size_t kShortName = 256;
    static constexpr std::size_t kBlock = 8;
    static constexpr std::size_t kNumberRoom = 16;

    void Room(std::size_t length) {
        if (mSize + length > kCapacity) {
            Flush();
        }
    }

    /// Narrows the characters into `to` and tells whether every one was ASCII, which makes the copy the
    /// text.
    static bool CopyAscii(std::wstring_view text, char* to) {
        const std::size_t size = text.size();
#if defined(__SSE2__)
        if constexpr (sizeof(wchar_t) == 4) {
            if (size >= 4) {
                // Blocks of eight characters, or of four for a shorter text, the last one ending with the
                // text: blocks overlap rather than leave a tail. Packed to bytes, they are the characters
                // when every one is ASCII, which the bits of all of them tell at the end.
                const wchar_t* from = text.data();
                __m128i all = _mm_setzero_si128();
                const auto eight = [&](std::size_t at) {
                    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at));
                    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at + 4));
                    all = _mm_or_si128(all, _mm_or_si128(low, high));
                    const __m128i shorts = _mm_packs_epi32(low, high);
                    _mm_storel_epi64(reinterpret_cast<__m128i*>(to + at), _mm_packus_epi16(shorts, shorts));
                };
                const auto four = [&](std::size_t at) {
                    const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at));
                    all = _mm_or_si128(all, chars);
                    const __m128i shorts = _mm_packs_epi32(chars, chars);
                    const auto bytes =
                        static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(shorts, shorts)));
                    std::memcpy(to + at, &bytes, sizeof bytes);
                };
                if (size >= kBlock) {
                    for (std::size_t at = 0; at + kBlock <= size; at += kBlock) {
                        eight(at);
                    }
                    if (size % kBlock != 0) {
                        eight(size - kBlock);
                    }
                } else {
                    four(0);
                    four(size - 4);
                }
                all = _mm_or_si128(all, _mm_srli_si128(all, 8));
                all = _mm_or_si128(all, _mm_srli_si128(all, 4));
                return static_cast<std::uint32_t>(_mm_cvtsi128_si32(all)) < 0x80;
            }
        }
#endif
        std::uint32_t bits = 0;
        for (std::size_t i = 0; i < size; ++i) {
            bits |= static_cast<std::uint32_t>(text[i]);
            to[i] = static_cast<char>(text[i]);
        }
        return bits < 0x80;
    }

    StringBuilderA& mOut;
    std::size_t mSize = 0;
    char mBuffer[kCapacity];
};

/// Appends a name as UTF-8. Names are nearly always ASCII, which needs no conversion.
inline void AppendName(StringBuilderA& out, const UString* name) {
    PendingText(out).Name(name);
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

/// The error of a value that no shading language can write.
inline constexpr std::string_view kNonFiniteLiteral = "a value is not finite and has no literal\r\n";

/// Appends the float's literal. A NaN or an infinity has none in any language: it is reported in `errors`,
/// which makes the text refused before a driver sees it, and nothing is written. False for such a value.
inline bool AppendFloat(StringBuilderA& out, float value, StringBuilderA& errors) {
    if (!std::isfinite(value)) {
        errors += kNonFiniteLiteral;
        return false;
    }
    out += FloatText(value);
    return true;
}

/// Components joined by ", " inside "name(" and ")"; non-finite floats are reported as `AppendFloat` does.
template <class Component>
void AppendConstructor(StringBuilderA& out, const char* name, const Component* components, int count,
                       StringBuilderA& errors, const char* open = "(", const char* close = ")") {
    out.Add(name, open);
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            out += ", ";
        }
        if constexpr (std::is_same_v<Component, float>) {
            AppendFloat(out, components[i], errors);
        } else {
            out += components[i];
        }
    }
    out += close;
}

} // namespace Vyr::Devices::Generator
