// Blend requests translated into the uber material's channel pairs and blend methods: the uber material has
// no blend fragments, but two values and a blend-method switch per channel.

#include "vyr/fragments/BlendFragments.h"
#include "vyr/materials/UberAdvancedMaterialEffect.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/textures/TextureInstance.h"

namespace Vyr::Utilities::ShadeFragment {

using Devices::ColorSource;
using Devices::FloatSource;
using Devices::TextureInstance;
using Devices::UberAdvancedMaterialEffectInstance;
using Blend = UberAdvancedMaterialEffectInstance::BlendEnum;

namespace {

// Only x, y and z are used; the fourth component is dropped.
ColorSource LiteralColor(const vec4<float>& value) {
    return ColorSource(vec3<float>(value.x, value.y, value.z));
}

// The neutral factor of a multiplication, used for a missing map.
ColorSource White() {
    return ColorSource(vec3<float>(1, 1, 1));
}

/// The extra or the vertex colour.
ColorSource SourceColor(SourceEnum source) {
    // The cast relies on both enums giving the extra and the vertex colour the same numbers.
    // Callers test with IsSourceColor first.
    return ColorSource(static_cast<ColorSource::SourceEnum>(source));
}

bool IsSourceColor(SourceEnum source) {
    return source == SourceEnum::ExtraColor || source == SourceEnum::VertexColor;
}

/// The uber setters keep the map they are given; each gets a copy with the map's attachments.
TextureInstance* CopyOf(TextureInstance* map) {
    // The map is dereferenced at once, so callers must pass one.
    auto* copy = map->Clone();
    if (map->Attachments().Count() > 0) {
        copy->CloneAttachments(*map);
    }
    return copy;
}

/// The code of a blend method is the function's value plus one.
Blend MethodOf(BlendFunctionEnum function) {
    // Function 2, for example, becomes method 3. Both enums have to keep their order for this to
    // hold.
    return static_cast<Blend>(static_cast<int>(function) + 1);
}

// Only reports. The caller goes on, with the channel's values already set and its blend method
// unchanged.
void UnknownFunction() {
    Objects::ObjModel::Error(L"ApplyBlendFragmentValues: Unknown blend function.");
}

void UnsupportedFunction() {
    Objects::ObjModel::Error(L"ApplyBlendFragmentValues: Unsupport blend function.");
}

using U = UberAdvancedMaterialEffectInstance;

/// A channel that the lerp blends between two values of its own, and its blend method.
template <class Source>
struct ChannelPair {
    // The key that PairOf searches for; the member pointers beside it are the setters to call for
    // that channel.
    BlendSourceEnum channel;
    void (U::*method)(Blend);
    void (U::*first)(const Source&);
    void (U::*second)(const Source&);
};
using ColorPair = ChannelPair<ColorSource>;
using FloatPair = ChannelPair<FloatSource>;

// A channel missing from both tables has no pair, and the functions below then handle it
// separately or leave the instance as it is. Adding a row is enough to make a channel known to the
// pair lookups.
constexpr ColorPair kColorPairs[] = {
    {BlendSourceEnum::Diffuse, &U::DiffuseBlendMethod, &U::DiffuseColor, &U::DiffuseColor2},
    {BlendSourceEnum::TransparencyColor, &U::TransparencyColorBlendMethod, &U::TransparencyColor,
     &U::TransparencyColor2},
};

constexpr FloatPair kFloatPairs[] = {
    {BlendSourceEnum::SpecularLevel, &U::SpecularLevelBlendMethod, &U::SpecularLevel, &U::SpecularLevel2},
    {BlendSourceEnum::TransparencyLevel, &U::TransparencyLevelBlendMethod, &U::TransparencyLevel,
     &U::TransparencyLevel2},
    {BlendSourceEnum::ReflectivityAtNormal, &U::ReflectivityAtNormalAngleBlendMethod,
     &U::CustomReflectivityAtNormalAngle, &U::CustomReflectivityAtNormalAngle2},
};

// Returns the first row of the channel, or null when there is none. The row lives in a constant
// table, so the pointer stays valid.
template <class Pair, std::size_t N>
const Pair* PairOf(const Pair (&pairs)[N], BlendSourceEnum channel) {
    for (const Pair& pair : pairs) {
        if (pair.channel == channel) {
            return &pair;
        }
    }
    return nullptr;
}

const ColorPair* ColorPairOf(BlendSourceEnum channel) {
    return PairOf(kColorPairs, channel);
}

const FloatPair* FloatPairOf(BlendSourceEnum channel) {
    return PairOf(kFloatPairs, channel);
}

} // namespace

// Multiplies two literals. A colour channel stores both and lets the program multiply them, while
// the output takes in1 as the tint and ignores in0. Other channels change nothing, yet the result
// is still true.
bool ApplyUberBlendFragmentValues(UberAdvancedMaterialEffectInstance& u, const vec4<float>& in0,
                                  const vec4<float>& in1, BlendSourceEnum channel) {
    if (const ColorPair* pair = ColorPairOf(channel)) {
        (u.*pair->first)(LiteralColor(in0));
        (u.*pair->second)(LiteralColor(in1));
        (u.*pair->method)(Blend::MultiplyColors);
    } else if (channel == BlendSourceEnum::Output) {
        u.TintColor(in1);
    }
    return true;
}

// Sets up a lerp between two literals, or between the extra or vertex colour and a literal, driven
// by a map or a constant factor. False means the request was refused before any setter ran.
bool ApplyBlendFragmentValues(UberAdvancedMaterialEffectInstance* instance, BlendFunctionEnum function,
                              const vec4<float>& value0, const vec4<float>& value1, float factor,
                              TextureInstance* map, SourceEnum source, BlendSourceEnum channel) {
    if (!instance) {
        return false;
    }
    UberAdvancedMaterialEffectInstance& u = *instance;
    if (const ColorPair* pair = ColorPairOf(channel)) {
        // Tested ahead of the setters, so a refused function leaves the channel untouched.
        if (function != BlendFunctionEnum::LerpColorToMap) {
            return false;
        }
        (u.*pair->method)(Blend::LerpColorToMap);
        (u.*pair->first)(IsSourceColor(source) ? SourceColor(source) : LiteralColor(value0));
        (u.*pair->second)(LiteralColor(value1));
    } else if (const FloatPair* pair = FloatPairOf(channel)) {
        // Float channels have their own lerp function and use only the x component of each value;
        // source plays no part here.
        if (function != BlendFunctionEnum::LerpFloatToMap) {
            return false;
        }
        (u.*pair->method)(Blend::LerpFloatToMap);
        (u.*pair->first)(FloatSource(value0.x));
        (u.*pair->second)(FloatSource(value1.x));
    } else {
        // A channel without a pair is accepted without effect, and the lerp factor is not touched
        // either.
        return true;
    }
    if (map) {
        // The instance has a single lerp factor for all its channels. A factor map that is already
        // set is kept, so a second channel lerped by a map shares the first one's map and makes no
        // further copy.
        if (u.LerpFactor().Source() != FloatSource::SourceMap) {
            u.LerpFactor(FloatSource(CopyOf(map)));
        }
    } else {
        // A constant replaces whatever factor was there, including a map set by an earlier
        // channel.
        u.LerpFactor(FloatSource(factor));
    }
    return true;
}

// Blends a literal, or the extra or vertex colour, with a map. Functions are compared by number
// here, and an unsuitable one is logged but does not change the result, which is always true.
bool ApplyUberBlendFragmentValues(UberAdvancedMaterialEffectInstance& u, BlendFunctionEnum function,
                                  const vec4<float>& value, TextureInstance* map, float factor,
                                  SourceEnum source, BlendSourceEnum channel) {
    const int f = static_cast<int>(function);
    // Sets the shared lerp factor together with the method, so a lerp never runs on a factor left
    // over from another request.
    const auto lerp = [&](Blend method, auto&& setMethod) {
        u.LerpFactor(FloatSource(factor));
        setMethod(method);
    };
    // The colour channels take their own source under these functions, and blend by the function's own method
    // or by the lerp; only the diffuse colour mixes a map with a tint.
    const bool ownSource = IsSourceColor(source) && (f == 0 || f == 2 || f == 3);
    // Functions 0, 1, 3 and 6 set their method directly, 2 and 4 set the factor as well, and 7
    // passes only where tint is true. Function 2 therefore stores the factor and then method 3.
    const auto colorMethod = [&](auto&& set, bool tint) {
        if (f == 0 || f == 1 || f == 3 || f == 6 || (tint && f == 7)) {
            set(MethodOf(function));
        } else if (f == 2 || f == 4) {
            lerp(MethodOf(function), set);
        } else {
            UnknownFunction();
        }
    };
    // The diffuse colour takes its literal before its own source, the transparency colour its source alone.
    switch (channel) {
        case BlendSourceEnum::Diffuse: {
            // This function wants the map as the first value and the tint as the second, the
            // reverse of the other functions.
            if (function == BlendFunctionEnum::MixMapWithTint) {
                u.DiffuseColor2(LiteralColor(value));
                u.DiffuseColor(ColorSource(CopyOf(map)));
            } else {
                u.DiffuseColor(LiteralColor(value));
                u.DiffuseColor2(ColorSource(CopyOf(map)));
            }
            // Replaces the first value set just above, so it has to come after it.
            if (ownSource) {
                u.DiffuseColor(SourceColor(source));
            }
            colorMethod([&](Blend m) { u.DiffuseBlendMethod(m); }, true);
            break;
        }
        case BlendSourceEnum::TransparencyColor: {
            u.TransparencyColor(ownSource ? SourceColor(source) : LiteralColor(value));
            u.TransparencyColor2(ColorSource(CopyOf(map)));
            colorMethod([&](Blend m) { u.TransparencyColorBlendMethod(m); }, false);
            break;
        }
        default:
            // Channels outside the float table fall through without any change.
            if (const FloatPair* pair = FloatPairOf(channel)) {
                (u.*pair->first)(FloatSource(value.x));
                (u.*pair->second)(FloatSource(CopyOf(map)));
                const auto set = [&](Blend m) { (u.*pair->method)(m); };
                // The methods are named outright because MethodOf would give the colour variants:
                // function 1 is method 2 for a colour, but MultiplyFloatAndMapAlpha for a float.
                if (f == 1) {
                    set(Blend::MultiplyFloatAndMapAlpha);
                } else if (f == 4 && channel == BlendSourceEnum::TransparencyLevel) {
                    // The transparency level takes the fade, not the lerp factor.
                    u.TransparencyLevelFade(factor);
                    set(Blend::LerpFloatToMap);
                } else if (f == 4) {
                    lerp(Blend::LerpFloatToMap, set);
                } else {
                    // Reached after both values have been set; only the blend method stays as it
                    // was.
                    UnsupportedFunction();
                }
            }
            break;
    }
    return true;
}

// Multiplies two maps in a colour channel. Any other function, or a null instance, returns false
// with nothing changed; a channel that is not a colour pair returns true with nothing changed.
bool ApplyMapBlendValues(UberAdvancedMaterialEffectInstance* instance, BlendFunctionEnum function,
                         TextureInstance* map1, TextureInstance* map2, BlendSourceEnum channel) {
    if (!instance || function != BlendFunctionEnum::MultiplyColorWithMap) {
        return false;
    }
    if (const ColorPair* pair = ColorPairOf(channel)) {
        // A null map becomes white, so the product is simply the other map. The maps go to the
        // setters directly and not through CopyOf.
        const auto colour = [](TextureInstance* map) { return map ? ColorSource(map) : White(); };
        (instance->*pair->method)(Blend::MultiplyColorAndMap);
        (instance->*pair->first)(colour(map1));
        (instance->*pair->second)(colour(map2));
    }
    return true;
}

} // namespace Vyr::Utilities::ShadeFragment
