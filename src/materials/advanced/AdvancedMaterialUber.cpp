// The advanced material's uber road: an instance of "Stock_UberAdvancedMaterial" filled through its setters
// and parameter indices, with channels that come from blend fragments translated into blend methods.

#include "vyr/effects/parameters/ParameterInterfaces.h"
#include "vyr/effects/parameters/ParameterValues.h"
#include "vyr/fragments/BlendFragments.h"
#include "vyr/fragments/Fragment.h"
#include "vyr/materials/AdvancedMaterial.h"
#include "vyr/materials/AdvancedMaterialNames.h"
#include "vyr/materials/UberAdvancedMaterialEffect.h"
#include "vyr/objects/KString.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/EffectCache.h"
#include "vyr/textures/TextureInstance.h"

#include <algorithm>
#include <cwctype>

namespace Vyr::Devices {

namespace {

namespace SF = Utilities::ShadeFragment;
using Uber = UberAdvancedMaterialEffectInstance;

/// The index of a parameter of the uber effect, by its name in the effect's table.
consteval int IndexOf(std::wstring_view name) {
    // The function is consteval, so this search runs at compile time and each call below becomes a
    // constant; the first entry with the name wins.
    for (std::size_t i = 0; i < UberAdvancedMaterialEffect::kParameters.size(); ++i) {
        if (UberAdvancedMaterialEffect::kParameters[i].name == name) {
            return static_cast<int>(i);
        }
    }
    // A name that the table lacks gives -1. The comparison above is exact, case included, unlike
    // SameText.
    return -1;
}

bool SameText(std::wstring_view a, std::wstring_view b) {
    // The lengths are compared first because std::equal takes only the start of `b` and would read
    // past its end if `b` were shorter.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) {
               return std::towlower(x) == std::towlower(y);
           });
}

// Names are compared by pointer, so a name matches only when it is the very UString held in the
// table; equal text in another object falls through to the default. Several fragment names share
// one function, so the result alone doesn't tell which fragment it came from.
SF::BlendFunctionEnum FunctionOf(const UString* name) {
    const AdvancedMaterialNameTable& n = AdvancedMaterialNames();
    using F = SF::BlendFunctionEnum;
    if (name == n.multiplyColorWithMap || name == n.multiplyMapWithMap) {
        return F::MultiplyColorWithMap;
    }
    if (name == n.multiplyFloatWithMapAlpha) {
        return F::MultiplyFloatWithMapAlpha;
    }
    if (name == n.lerpColorToMapAlpha) {
        return F::LerpColorToMapAlpha;
    }
    if (name == n.lerpFloatToMap || name == n.lerpFloatWithMap) {
        return F::LerpFloatToMap;
    }
    if (name == n.multiplyFloat4) {
        return F::MultiplyFloat4;
    }
    if (name == n.multiplyAlphaWithMapAlpha) {
        return F::MultiplyAlphaWithMapAlpha;
    }
    if (name == n.mixMapWithTint) {
        return F::MixMapWithTint;
    }
    // A null or unlisted name ends here, and so does lerpColorWithMap, which
    // ApplyBlendFragmentValues picks out again by its name.
    return F::LerpColorToMap;
}

// Matches the channel text without regard to case. Text that matches none of the tests means
// Diffuse: the "DiffuseColor" that ToUberInstance passes gets its result from the last return, not
// from a test of its own.
SF::BlendSourceEnum ChannelOf(const KString& channel) {
    using C = SF::BlendSourceEnum;
    const std::wstring_view text = channel.View();
    if (SameText(text, L"SpecularLevel")) {
        return C::SpecularLevel;
    }
    if (SameText(text, L"TransparencyColor")) {
        return C::TransparencyColor;
    }
    if (SameText(text, L"TransparencyLevel")) {
        return C::TransparencyLevel;
    }
    if (SameText(text, L"Output")) {
        return C::Output;
    }
    if (SameText(text, L"ReflectivityAtNormal")) {
        return C::ReflectivityAtNormal;
    }
    return C::Diffuse;
}

/// A colour of four components from an input of any of the float widths; other types give zero.
vec4<float> ColourOf(const InParameter* input) {
    if (!input) {
        return {0, 0, 0, 0};
    }
    switch (input->Type()) {
        // A single float fills all four components, alpha included: 0.5 becomes (0.5, 0.5, 0.5,
        // 0.5). A Float3 of the same grey would get alpha 0.
        case AParameter::EType::Float: {
            const float v = input->AsFloat();
            return {v, v, v, v};
        }
        case AParameter::EType::Float3: {
            const vec3<float>& v = input->AsFloat3();
            return {v.x, v.y, v.z, 0};
        }
        case AParameter::EType::Float4: return input->AsFloat4();
        default: return {0, 0, 0, 0};
    }
}

/// The texture of an input; its record of a transform parameter belongs to the fragment road and goes.
TextureInstance* TextureOf(const InParameter* input) {
    TextureInstance* texture = input ? input->AsTexture() : nullptr;
    if (texture) {
        // The record is taken off the texture instance that the input returns, not off a copy made
        // here.
        texture->RemoveAttachment(ParameterDependencyInfo::InterfaceID());
    }
    return texture;
}

} // namespace

// Reads a blend fragment's inputs and picks one of the blend methods by function and number of
// textures. False means a null argument, a pair of textures that can't be combined, or a failure
// reported by the blend method.
bool AdvancedMaterial::ApplyBlendFragmentValues(UberAdvancedMaterialEffectInstance* instance,
                                                AFragment* fragment, const KString& channel) {
    if (!instance || !fragment) {
        return false;
    }
    const AdvancedMaterialNameTable& n = AdvancedMaterialNames();
    const UString* name = fragment->Name();
    // The marker may stand anywhere in the name. A fragment without it counts as success though
    // nothing is written.
    if (!name || name->View().find(L"AdvancedToUber_") == std::wstring_view::npos) {
        return true;
    }
    // Name() only decides whether the fragment is translated; InternalName() decides which blend
    // it is.
    const UString* first = fragment->InternalName();
    const SF::BlendFunctionEnum function = FunctionOf(first);

    const InParameter* colour1 = fragment->Input(n.blendcolor1);
    // Only the semantic of the first colour chooses the source. A missing input, or one with
    // another semantic, stays Literal.
    SF::SourceEnum source = SF::SourceEnum::Literal;
    if (colour1 && colour1->Semantic() == n.ExtraColorAndAlpha) {
        source = SF::SourceEnum::ExtraColor;
    } else if (colour1 && colour1->Semantic() == n.UseVertexColor) {
        source = SF::SourceEnum::VertexColor;
    }
    const vec4<float> value1 = ColourOf(colour1);
    const vec4<float> value2 = ColourOf(fragment->Input(n.blendcolor2));

    TextureInstance* map1 = nullptr;
    TextureInstance* map2 = nullptr;
    // The presence of the blendmap input decides, not its texture: if it exists but holds none,
    // both maps stay null and the two named inputs below aren't tried.
    if (const InParameter* blendmap = fragment->Input(n.blendmap)) {
        map1 = TextureOf(blendmap);
    } else {
        static UString* const map1Name = Intern(L"map1_map");
        static UString* const map2Name = Intern(L"map2_map");
        map1 = TextureOf(fragment->Input(map1Name));
        map2 = TextureOf(fragment->Input(map2Name));
    }
    const InParameter* factorInput = fragment->Input(n.factor);
    const float factor = factorInput ? factorInput->AsFloat() : 0.0f;
    const SF::BlendSourceEnum code = ChannelOf(channel);

    // This branch also takes fragments with no texture at all, in which case map1 is null too.
    if (!map2) {
        // This function works on the two colours alone, so map, factor and source are left out.
        if (function == SF::BlendFunctionEnum::MultiplyFloat4) {
            return SF::ApplyBlendFragmentValues(instance, nullptr, value1, value2, code);
        }
        // The name is tested again because FunctionOf has merged these with their "To" forms:
        // lerpFloatWithMap and lerpFloatToMap both give LerpFloatToMap, but only the "With" form
        // hands on its second colour.
        if (first == n.lerpColorWithMap || first == n.lerpFloatWithMap) {
            return SF::ApplyBlendFragmentValues(instance, function, value1, value2, factor, map1, source,
                                                code);
        }
        return SF::ApplyBlendFragmentValues(instance, function, nullptr, value1, map1, factor, source, code);
    }
    // Two textures multiplied.
    if (function != SF::BlendFunctionEnum::MultiplyColorWithMap) {
        // Other functions with two maps write nothing. Both multiplyMapWithMap and
        // multiplyColorWithMap pass this test, since FunctionOf maps them to the same value.
        return false;
    }
    SF::ApplyMapBlendValues(instance, function, map1, map2, code);
    return true;
}

EffectInstance* AdvancedMaterial::ToUberInstance(AVirtualDevice& device) {
    // The dirty flag stays as it is: it belongs to the fragment road's cached effect.
    mFlags = ComputedFlags();
    static UString* const stockName = Intern(L"Stock_UberAdvancedMaterial");
    IRenderEffect* effect = device.Caches().Effects().Acquire(stockName);
    if (!effect) {
        return nullptr;
    }
    EffectInstance* made = effect->NewInstance();
    auto* u = dynamic_cast<Uber*>(made);
    // An effect of another kind returns its instance with none of the material's values written; a
    // null instance takes this path too, as the cast of null is null.
    if (!u) {
        return made;
    }
    ParameterValues& v = u->Values();
    static const KString diffuse(L"DiffuseColor"), specularLevel(L"SpecularLevel"),
        reflectivity(L"ReflectivityAtNormal"), transparencyColor(L"TransparencyColor"),
        transparencyLevel(L"TransparencyLevel"), output(L"Output");
    // The constant is read through the object, so one lambda serves both colour and float sources.
    const auto viaFragment = [](const auto& source) { return source.Source() == source.SourceFragment; };

    v.AsFloat3(IndexOf(L"EmissiveColor"), mEmissiveColor);
    // The result of the translation is ignored here and for the other channels: a fragment that
    // can't be translated leaves its channel as the new instance had it.
    if (viaFragment(mDiffuseColor)) {
        ApplyBlendFragmentValues(u, mDiffuseColor.Fragment(), diffuse);
    } else {
        u->DiffuseColor(mDiffuseColor);
    }
    // A map takes precedence over the plain level, which is used only when there is no map.
    u->DiffuseLevel(mDiffuseLevelMap ? FloatSource(mDiffuseLevelMap) : FloatSource(mDiffuseLevel));
    v.AsFloat(IndexOf(L"DiffuseRoughness"), mDiffuseRoughness);
    u->SpecularColor(mSpecularColor);
    if (viaFragment(mSpecularLevel)) {
        // A vertex source matches neither branch, so the level keeps the instance's own value.
        // Reflectivity at normal and transparency level follow the same rule.
        ApplyBlendFragmentValues(u, mSpecularLevel.Fragment(), specularLevel);
    } else if (mSpecularLevel.Source() != FloatSource::SourceVertex) {
        u->SpecularLevel(mSpecularLevel);
    }
    // Glossiness has no fragment translation: fragment and vertex sources both leave the
    // instance's value alone.
    if (mSpecularGlossiness.Source() == FloatSource::SourceLiteral ||
        mSpecularGlossiness.Source() == FloatSource::SourceMap) {
        u->SpecularGlossiness(mSpecularGlossiness);
    }
    v.AsInt(IndexOf(L"HighlightType"), static_cast<int>(mHighlightType));
    v.AsBool(IndexOf(L"SpecularIsMetal"), mSpecularIsMetal);
    v.AsBool(IndexOf(L"ReflectEnvironment"), mReflectEnvironment);
    // The flag is only passed on. Both reflectivities and the index of refraction are written
    // whatever it says, while NewInstance writes one set or the other.
    v.AsBool(IndexOf(L"CustomReflectivity"), mCustomReflectivity);
    if (viaFragment(mReflectivityAtNormal)) {
        ApplyBlendFragmentValues(u, mReflectivityAtNormal.Fragment(), reflectivity);
    } else if (mReflectivityAtNormal.Source() != FloatSource::SourceVertex) {
        u->CustomReflectivityAtNormalAngle(mReflectivityAtNormal);
    }
    u->CustomReflectivityAtGrazingAngle(mReflectivityAtGrazing);
    v.AsFloat(IndexOf(L"Anisotropy"), mAnisotropy);
    if (viaFragment(mTransparencyColor)) {
        ApplyBlendFragmentValues(u, mTransparencyColor.Fragment(), transparencyColor);
    } else {
        u->TransparencyColor(mTransparencyColor);
    }
    if (viaFragment(mTransparencyLevel)) {
        ApplyBlendFragmentValues(u, mTransparencyLevel.Fragment(), transparencyLevel);
    } else if (mTransparencyLevel.Source() != FloatSource::SourceVertex) {
        u->TransparencyLevel(mTransparencyLevel);
    }
    v.AsFloat(IndexOf(L"IndexOfRefraction"), mIndexOfRefraction);
    u->BumpMap(mBumpMap);
    u->BumpMap2(mBumpMap2);
    v.AsBool(IndexOf(L"BumpMapIsNormal"), mBumpMapIsNormal);
    v.AsBool(IndexOf(L"BumpMap2IsNormal"), mBumpMapIsNormal2);
    u->BumpAmount(mBumpAmount);
    u->BumpAmount2(mBumpAmount2);
    v.AsBool(IndexOf(L"BumpExcludesDiffuse"), mBumpExcludesDiffuse);
    u->CutoutOpacity(mCutoutOpacity);
    v.AsBool(IndexOf(L"IgnoreNormals"), mIgnoreNormals);
    v.AsBool(IndexOf(L"EnergyConservation"), mEnergyConservation);
    v.AsBool(IndexOf(L"UVClipFlag"), mUVClipFlag);
    // The transform is written even when the clip flag is off, whereas NewInstance writes it only
    // when the flag is set.
    v.AsMatrix(IndexOf(L"UVClipTransform"), mUVClipTransform);
    v.AsBool(IndexOf(L"AlphaTestEnabled"), mAlphaTestEnabled);
    v.AsBool(IndexOf(L"UsePhysicallyBasedDiffuse"), mUsePhysicallyBasedDiffuse);
    // The output fragment goes through the same translation as a channel, with "Output" as its
    // target, and adds to the channel values above instead of replacing the calls that write them.
    if (mOutputFragment) {
        ApplyBlendFragmentValues(u, mOutputFragment.Get(), output);
    }
    return u;
}

} // namespace Vyr::Devices
