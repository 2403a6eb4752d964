// The uber material's channels, held as the values of the effect's parameters.

#include "materials/FiniteValues.h"
#include "materials/advanced/HeldAsset.h"
#include "materials/advanced/UberParameterRows.h"
#include "vyr/buffers/Buffer.h"
#include "vyr/effects/EffectDrawContext.h"
#include "vyr/materials/AdvancedMaterial.h"
#include "vyr/materials/UberAdvancedMaterialEffect.h"
#include "vyr/textures/TextureInstance.h"

#include <stdexcept>
#include <string_view>
#include <type_traits>

namespace Vyr::Devices {

namespace {

using Effect = UberAdvancedMaterialEffect;

using UberParameterRows::Id;

/// The value, map and switch of a channel.
struct Channel {
    // All three are parameter indices, not contents: where the literal is stored, where the
    // texture is stored, and where the switch between them is stored.
    int value;
    int map;
    int isMap;
};

/// The index of the row named `name` followed by `suffix`; a name that the table lacks does not compile.
consteval int Id(std::wstring_view name, std::wstring_view suffix) {
    // The length test keeps similar names apart: DiffuseColor with Map needs 15 characters, so
    // DiffuseColor2Map with 16 can't match, although it has the same start and end. An empty
    // suffix asks for the bare name.
    for (std::size_t i = 0; i < Effect::kParameters.size(); ++i) {
        const std::wstring_view row = Effect::kParameters[i].name;
        if (row.size() == name.size() + suffix.size() && row.starts_with(name) && row.ends_with(suffix)) {
            return static_cast<int>(i);
        }
    }
    // Reaching a throw while a constant is being evaluated is an error, and that is how a misspelt
    // name stops the build.
    throw std::logic_error("no parameter of that name");
}

/// The rows `name`, `name`Map and the switch, `name`IsMap unless the channel names it otherwise.
consteval Channel ChannelOf(std::wstring_view name, std::wstring_view isMap = L"IsMap") {
    // ChannelOf(L"F0") yields the rows F0, F0Map and F0IsMap. All three must exist in kParameters,
    // or the constant that uses them does not compile.
    return {Id(name, L""), Id(name, L"Map"), Id(name, isMap)};
}

// The switch of this channel is the row DiffuseColorSource. It holds the number of a source kind
// instead of a yes or no, because the colour may also come from the vertices or from the extra
// colour.
constexpr Channel kDiffuseColor = ChannelOf(L"DiffuseColor", L"Source");
constexpr Channel kDiffuseColor2 = ChannelOf(L"DiffuseColor2");
constexpr Channel kLerpFactor = ChannelOf(L"LerpFactor");
constexpr Channel kDiffuseLevel = ChannelOf(L"DiffuseLevel");
constexpr Channel kSpecularColor = ChannelOf(L"SpecularColor");
constexpr Channel kSpecularLevel = ChannelOf(L"SpecularLevel");
constexpr Channel kSpecularLevel2 = ChannelOf(L"SpecularLevel2");
constexpr Channel kGlossiness = ChannelOf(L"SpecularGlossiness");
constexpr Channel kF0 = ChannelOf(L"F0");
constexpr Channel kF02 = ChannelOf(L"F02");
constexpr Channel kF1 = ChannelOf(L"F1");
// Like kDiffuseColor, this channel keeps a source kind in its third index, so the generic GetColor
// and SetColor, which treat that index as a bool, must not be used with it.
constexpr Channel kTransparencyColor = ChannelOf(L"TransparencyColor", L"Source");
constexpr Channel kTransparencyColor2 = ChannelOf(L"TransparencyColor2");
constexpr Channel kTransparencyLevel = ChannelOf(L"TransparencyLevel");
constexpr Channel kTransparencyLevel2 = ChannelOf(L"TransparencyLevel2");
constexpr Channel kBumpAmount = ChannelOf(L"BumpAmount");
constexpr Channel kBumpAmount2 = ChannelOf(L"BumpAmount2");
constexpr Channel kCutoutOpacity = ChannelOf(L"CutoutOpacity");
// A second switch beside kCutoutOpacity.isMap. Together they tell three sources apart: map, vertex
// alpha, or literal when both are false.
constexpr int kCutoutVertexAlpha = Id(L"CutoutOpacityVertexAlpha");

} // namespace

UberAdvancedMaterialEffectInstance::UberAdvancedMaterialEffectInstance(IRenderEffect& effect, unsigned id)
    : UberEffectInstance(effect, id) {}

// Copies the parameter values through the base class and the remaining state member by member. The
// asset is left out of the list because it is counted and has to go through Asset.
UberAdvancedMaterialEffectInstance::UberAdvancedMaterialEffectInstance(
    const UberAdvancedMaterialEffectInstance& other)
    : UberEffectInstance(other),
      NetObjectCountImpl<UberAdvancedMaterialEffectInstance>(other),
      mFlags(other.mFlags),
      mCutoutIsTransparent(other.mCutoutIsTransparent),
      mSchemeKey(other.mSchemeKey),
      mSchemePart(other.mSchemePart),
      mSchemeSpecular(other.mSchemeSpecular),
      mSchemeReflect(other.mSchemeReflect),
      mMaterialPart(other.mMaterialPart) {
    // Takes a reference of its own, so the copy and the original can each release theirs.
    // HoldAsset releases whatever mAsset held before, so mAsset has to be null when this line
    // runs.
    Asset(other.mAsset);
}

UberAdvancedMaterialEffectInstance& UberAdvancedMaterialEffectInstance::operator=(
    const UberAdvancedMaterialEffectInstance& other) {
    // Assigning an instance to itself changes nothing.
    if (this != &other) {
        UberEffectInstance::operator=(other);
        mFlags = other.mFlags;
        mCutoutIsTransparent = other.mCutoutIsTransparent;
        mSchemeKey = other.mSchemeKey;
        mSchemePart = other.mSchemePart;
        mSchemeSpecular = other.mSchemeSpecular;
        mSchemeReflect = other.mSchemeReflect;
        mMaterialPart = other.mMaterialPart;
        // The old asset is released and the new one referenced here. A plain pointer assignment
        // would leak the first and later release the second once too often.
        Asset(other.mAsset);
    }
    return *this;
}

// Gives back the reference taken by Asset; with no asset held this does nothing.
UberAdvancedMaterialEffectInstance::~UberAdvancedMaterialEffectInstance() {
    Asset(nullptr);
}

// Returns a new object made by the copy constructor, with its own parameter values and its own
// reference to the asset.
IClone* UberAdvancedMaterialEffectInstance::Clone() const {
    return new UberAdvancedMaterialEffectInstance(*this);
}

// Clears what was derived or attached, not the channels: the parameter values stay as they are.
void UberAdvancedMaterialEffectInstance::Reset() {
    mFlags = {};
    // Cutouts count as transparent again after a reset, which IsTransparent reads.
    mCutoutIsTransparent = true;
    mSchemeKey = nullptr;
    mSchemePart = 0;
    mMaterialPart = 0;
    Asset(nullptr);
}

// The only way mAsset is changed in this class's code here, so that its reference count stays
// balanced. Null drops the current asset.
void UberAdvancedMaterialEffectInstance::Asset(halvex::platform::assets::IAssetInstance* asset) {
    HoldAsset(mAsset, asset);
}

// Picks the accessor of the parameter values from the type asked for. The caller must ask for the
// type the row holds, as the index alone does not say.
template <class T>
T UberAdvancedMaterialEffectInstance::Get(int index) const {
    if constexpr (std::is_enum_v<T> || std::is_same_v<T, int>) {
        // Enumerations are stored as plain integers and cast back here; a stored number is not
        // checked against the enumeration's members.
        return static_cast<T>(Values().AsInt(index));
    } else if constexpr (std::is_same_v<T, bool>) {
        return Values().AsBool(index);
    } else if constexpr (std::is_same_v<T, TextureInstance*>) {
        return Values().AsTexture(index);
    } else {
        return Values().Value<T>(index);
    }
}

// The counterpart of Get: enumerations are turned into integers and textures go through their own
// accessor, while numbers, vectors and matrices are written by type.
template <class T>
void UberAdvancedMaterialEffectInstance::Set(int index, const T& value) {
    if constexpr (std::is_enum_v<T>) {
        Values().AsInt(index, static_cast<int>(value));
    } else if constexpr (std::is_same_v<T, TextureInstance*>) {
        Values().AsTexture(index, value);
    } else {
        Values().Value(index, value);
    }
}

// ---- Channels

ColorSource UberAdvancedMaterialEffectInstance::GetColor(int value, int map, int isMap) const {
    // The switch decides, not the presence of a texture: a map left over from earlier is ignored
    // while the switch is false.
    if (!Get<bool>(isMap)) {
        return ColorSource(Get<vec3<float>>(value));
    }
    TextureInstance* texture = Get<TextureInstance*>(map);
    // A channel switched to a map but holding no texture gives a default colour source, not one
    // that wraps null.
    return texture ? ColorSource(texture) : ColorSource();
}

FloatSource UberAdvancedMaterialEffectInstance::GetFloat(int value, int map, int isMap) const {
    if (!Get<bool>(isMap)) {
        return FloatSource(Get<float>(value));
    }
    TextureInstance* texture = Get<TextureInstance*>(map);
    // The float version of the same case gives a literal 0, so a SpecularLevel switched to a map
    // without a texture reads as 0.
    return texture ? FloatSource(texture) : FloatSource(0.0f);
}

// Writes the literal or the map and then the switch. The half that is not written keeps its old
// content, which GetColor does not look at while the switch points the other way.
void UberAdvancedMaterialEffectInstance::SetColor(int value, int map, int isMap, const ColorSource& source) {
    if (source.Source() == ColorSource::SourceLiteral) {
        Set(value, source.Literal());
    } else if (source.Source() == ColorSource::SourceMap) {
        Set(map, source.Map());
    } else {
        // Vertex and extra sources have no place in these channels. Leaving here, before the
        // switch is written, keeps the channel wholly as it was.
        return;
    }
    // Written last and for both accepted kinds, so a literal set after a map turns the switch off
    // again.
    Set(isMap, source.Source() == ColorSource::SourceMap);
}

// Same rules as SetColor: a vertex source given to DiffuseLevel, for example, changes neither the
// value nor the switch.
void UberAdvancedMaterialEffectInstance::SetFloat(int value, int map, int isMap, const FloatSource& source) {
    if (source.Source() == FloatSource::SourceLiteral) {
        Set(value, source.Literal());
    } else if (source.Source() == FloatSource::SourceMap) {
        Set(map, source.Map());
    } else {
        return;
    }
    Set(isMap, source.Source() == FloatSource::SourceMap);
}

namespace {

/// The kinds of the source-kind parameter of the two colour channels that take four.
ColorSource ColorOfKind(int kind, const vec3<float>& value, TextureInstance* map,
                        const vec3<float>& unknown) {
    // The stored kind alone chooses the result. Vertex and extra ignore both the value and the
    // map, and a map kind without a texture falls back to a default source, as in GetColor.
    switch (kind) {
        case ColorSource::SourceLiteral: return ColorSource(value);
        case ColorSource::SourceExtra:
        case ColorSource::SourceVertex: return ColorSource(static_cast<ColorSource::SourceEnum>(kind));
        case ColorSource::SourceMap: return map ? ColorSource(map) : ColorSource();
        // A number that is none of the four kinds gives the channel's own fallback colour instead
        // of the stored value.
        default: return ColorSource(unknown);
    }
}

} // namespace

// The setter's name, as a wide text.
#define VYR_UBER_WIDEN(text) L##text
// Turns the text made from a property name into a wide one, so the setter DiffuseColor passes
// L"DiffuseColor" to AcceptsFinite.
#define VYR_UBER_WIDE(text) VYR_UBER_WIDEN(text)

// Generates the getter and setter of a colour channel with four source kinds. For vertex and extra
// sources the setter stores only the kind, leaving the literal and map untouched. A source that
// AcceptsFinite refuses, or one of another kind, returns before anything is written.
#define VYR_UBER_KIND_COLOR(Name, channel, unknown)                                       \
    ColorSource UberAdvancedMaterialEffectInstance::Name() const {                        \
        return ColorOfKind(Get<int>(channel.isMap), Get<vec3<float>>(channel.value),      \
                           Get<TextureInstance*>(channel.map), unknown);                  \
    }                                                                                     \
    void UberAdvancedMaterialEffectInstance::Name(const ColorSource& source) {            \
        if (!AcceptsFinite(VYR_UBER_WIDE(#Name), source)) {                               \
            return;                                                                       \
        }                                                                                 \
        switch (source.Source()) {                                                        \
            case ColorSource::SourceLiteral: Set(channel.value, source.Literal()); break; \
            case ColorSource::SourceMap: Set(channel.map, source.Map()); break;           \
            case ColorSource::SourceExtra:                                                \
            case ColorSource::SourceVertex: break;                                        \
            default: return;                                                              \
        }                                                                                 \
        Set(channel.isMap, static_cast<int>(source.Source()));                            \
    }
// The last argument is the colour returned for an unknown stored kind: mid grey for diffuse, white
// for transparency. It is not a default that gets written to the parameters.
VYR_UBER_KIND_COLOR(DiffuseColor, kDiffuseColor, vec3<float>(0.5f, 0.5f, 0.5f))
VYR_UBER_KIND_COLOR(TransparencyColor, kTransparencyColor, vec3<float>(1, 1, 1))
#undef VYR_UBER_KIND_COLOR

#define VYR_UBER_CHANNEL(Source, Name, channel, Argument)                   \
    Source UberAdvancedMaterialEffectInstance::Name() const {               \
        return Get##Source(channel.value, channel.map, channel.isMap);      \
    }                                                                       \
    void UberAdvancedMaterialEffectInstance::Name(Argument source) {        \
        if (AcceptsFinite(VYR_UBER_WIDE(#Name), source)) {                  \
            Set##Source(channel.value, channel.map, channel.isMap, source); \
        }                                                                   \
    }
#define GetColorSource GetColor
#define SetColorSource SetColor
#define GetFloatSource GetFloat
#define SetFloatSource SetFloat
VYR_UBER_CHANNEL(ColorSource, DiffuseColor2, kDiffuseColor2, const ColorSource&)
VYR_UBER_CHANNEL(FloatSource, LerpFactor, kLerpFactor, FloatSource)
VYR_UBER_CHANNEL(FloatSource, DiffuseLevel, kDiffuseLevel, const FloatSource&)
VYR_UBER_CHANNEL(ColorSource, SpecularColor, kSpecularColor, const ColorSource&)
VYR_UBER_CHANNEL(FloatSource, SpecularLevel, kSpecularLevel, const FloatSource&)
VYR_UBER_CHANNEL(FloatSource, SpecularLevel2, kSpecularLevel2, const FloatSource&)
VYR_UBER_CHANNEL(FloatSource, SpecularGlossiness, kGlossiness, const FloatSource&)
VYR_UBER_CHANNEL(FloatSource, CustomReflectivityAtNormalAngle, kF0, const FloatSource&)
VYR_UBER_CHANNEL(FloatSource, CustomReflectivityAtNormalAngle2, kF02, const FloatSource&)
VYR_UBER_CHANNEL(FloatSource, CustomReflectivityAtGrazingAngle, kF1, const FloatSource&)
VYR_UBER_CHANNEL(ColorSource, TransparencyColor2, kTransparencyColor2, const ColorSource&)
VYR_UBER_CHANNEL(FloatSource, TransparencyLevel, kTransparencyLevel, const FloatSource&)
VYR_UBER_CHANNEL(FloatSource, TransparencyLevel2, kTransparencyLevel2, const FloatSource&)
VYR_UBER_CHANNEL(FloatSource, BumpAmount, kBumpAmount, const FloatSource&)
VYR_UBER_CHANNEL(FloatSource, BumpAmount2, kBumpAmount2, const FloatSource&)
#undef GetColorSource
#undef SetColorSource
#undef GetFloatSource
#undef SetFloatSource
#undef VYR_UBER_CHANNEL
#undef VYR_UBER_WIDE
#undef VYR_UBER_WIDEN

FloatSource UberAdvancedMaterialEffectInstance::CutoutOpacity() const {
    // The map is asked first, then vertex alpha, then the literal. With the map switch on and no
    // texture set, GetFloat makes the result a literal 0.
    if (Get<bool>(kCutoutOpacity.isMap)) {
        return GetFloat(kCutoutOpacity.value, kCutoutOpacity.map, kCutoutOpacity.isMap);
    }
    if (Get<bool>(kCutoutVertexAlpha)) {
        return FloatSource(FloatSource::SourceVertex);
    }
    return FloatSource(Get<float>(kCutoutOpacity.value));
}

void UberAdvancedMaterialEffectInstance::CutoutOpacity(const FloatSource& source) {
    // A refused source leaves the value, the map and both switches as they were.
    if (!AcceptsFinite(L"CutoutOpacity", source)) {
        return;
    }
    switch (source.Source()) {
        case FloatSource::SourceLiteral: Set(kCutoutOpacity.value, source.Literal()); break;
        case FloatSource::SourceMap: Set(kCutoutOpacity.map, source.Map()); break;
        case FloatSource::SourceVertex: break;
        // Other kinds leave before the switches are touched, so the previous source stays in
        // force.
        default: return;
    }
    // Both switches are rewritten for each accepted source, so at most one of them is true
    // afterwards. Setting vertex alpha stores false and true; a literal 0.5 after that stores 0.5,
    // false and false, and the getter returns 0.5. If the second write were skipped for literals,
    // the getter would still report vertex alpha.
    Set(kCutoutOpacity.isMap, source.Source() == FloatSource::SourceMap);
    Set(kCutoutVertexAlpha, source.Source() == FloatSource::SourceVertex);
}

// ---- Plain properties

namespace {

/// Flags, enumerations and maps take any value.
template <class T>
bool AcceptsProperty(const wchar_t* setter, const T& value) {
    // The test is made at compile time for each property type, so the check of a float costs
    // nothing for a flag or a texture.
    if constexpr (std::is_same_v<T, float>) {
        return AcceptsFinite(setter, value);
    } else {
        return true;
    }
}

} // namespace

// Generates a getter and setter pair over one row of the table. The row is found by name through
// the one-argument Id, and a refused float leaves the stored value alone.
#define VYR_UBER_PROPERTY(Type, Name, parameter)                \
    Type UberAdvancedMaterialEffectInstance::Name() const {     \
        return Get<Type>(Id(parameter));                        \
    }                                                           \
    void UberAdvancedMaterialEffectInstance::Name(Type value) { \
        if (AcceptsProperty(parameter, value)) {                \
            Set(Id(parameter), value);                          \
        }                                                       \
    }
// The property name and the row name may differ, and the row name is what counts for storage:
// BumpMapIsNormal2 is kept in BumpMap2IsNormal, and UseDiffuseAsTransparent in
// DiffuseAsTransparent.
VYR_UBER_PROPERTY(float, DiffuseRoughness, L"DiffuseRoughness")
VYR_UBER_PROPERTY(bool, SpecularIsMetal, L"SpecularIsMetal")
VYR_UBER_PROPERTY(bool, ReflectEnvironment, L"ReflectEnvironment")
VYR_UBER_PROPERTY(bool, CustomReflectivity, L"CustomReflectivity")
VYR_UBER_PROPERTY(float, AmbientLevel, L"AmbientLevel")
VYR_UBER_PROPERTY(float, Anisotropy, L"Anisotropy")
VYR_UBER_PROPERTY(float, TransparencyLevelFade, L"TransparencyLevelFade")
VYR_UBER_PROPERTY(bool, IsDecalAppearance, L"IsDecalAppearance")
VYR_UBER_PROPERTY(float, IndexOfRefraction, L"IndexOfRefraction")
VYR_UBER_PROPERTY(TextureInstance*, BumpMap, L"BumpMap")
VYR_UBER_PROPERTY(TextureInstance*, BumpMap2, L"BumpMap2")
VYR_UBER_PROPERTY(bool, BumpMapIsNormal, L"BumpMapIsNormal")
VYR_UBER_PROPERTY(bool, BumpMapIsNormal2, L"BumpMap2IsNormal")
VYR_UBER_PROPERTY(bool, BumpExcludesDiffuse, L"BumpExcludesDiffuse")
VYR_UBER_PROPERTY(bool, IgnoreNormals, L"IgnoreNormals")
VYR_UBER_PROPERTY(bool, EnergyConservation, L"EnergyConservation")
VYR_UBER_PROPERTY(bool, UVClipFlag, L"UVClipFlag")
VYR_UBER_PROPERTY(bool, AlphaTestEnabled, L"AlphaTestEnabled")
VYR_UBER_PROPERTY(bool, UsePhysicallyBasedDiffuse, L"UsePhysicallyBasedDiffuse")
VYR_UBER_PROPERTY(bool, UseDiffuseAsTransparent, L"DiffuseAsTransparent")
#undef VYR_UBER_PROPERTY

#define VYR_UBER_ENUM(Type, Name, parameter)                                                    \
    UberAdvancedMaterialEffectInstance::Type UberAdvancedMaterialEffectInstance::Name() const { \
        return Get<Type>(Id(parameter));                                                        \
    }                                                                                           \
    void UberAdvancedMaterialEffectInstance::Name(Type value) {                                 \
        Set(Id(parameter), value);                                                              \
    }
VYR_UBER_ENUM(HighlightTypeEnum, HighlightType, L"HighlightType")
VYR_UBER_ENUM(BlendEnum, DiffuseBlendMethod, L"DiffuseBlendMethod")
VYR_UBER_ENUM(BlendEnum, SpecularLevelBlendMethod, L"SpecularLevelBlendMethod")
VYR_UBER_ENUM(BlendEnum, ReflectivityAtNormalAngleBlendMethod, L"F0BlendMethod")
VYR_UBER_ENUM(BlendEnum, TransparencyColorBlendMethod, L"TransparencyColorBlendMethod")
VYR_UBER_ENUM(BlendEnum, TransparencyLevelBlendMethod, L"TransparencyLevelBlendMethod")
#undef VYR_UBER_ENUM

const vec3<float>& UberAdvancedMaterialEffectInstance::EmissiveColor() const {
    // Returned by reference, as is TintColor, so a caller that must keep the colour past a later
    // change should copy it. UVClipTransform returns its matrix by value.
    return Values().AsFloat3(Id(L"EmissiveColor"));
}
void UberAdvancedMaterialEffectInstance::EmissiveColor(const vec3<float>& color) {
    // When the colour is refused, the previous one stays and the caller is not told through a
    // return value.
    if (!AcceptsFinite(L"EmissiveColor", color)) {
        return;
    }
    Set(Id(L"EmissiveColor"), color);
}
const vec4<float>& UberAdvancedMaterialEffectInstance::TintColor() const {
    return Values().AsFloat4(Id(L"TintColor"));
}
void UberAdvancedMaterialEffectInstance::TintColor(const vec4<float>& tint) {
    // All four components are offered to the check together, so a tint is taken whole or not at
    // all.
    if (!AcceptsFinite(L"TintColor", tint)) {
        return;
    }
    Set(Id(L"TintColor"), tint);
}
mat4<float> UberAdvancedMaterialEffectInstance::UVClipTransform() const {
    return Values().AsMatrix(Id(L"UVClipTransform"));
}
void UberAdvancedMaterialEffectInstance::UVClipTransform(const mat4<float>& transform) {
    // The matrix is stored even while UVClipFlag is off; TranslateValues looks at the flag before
    // sending it.
    if (!AcceptsFinite(L"UVClipTransform", transform)) {
        return;
    }
    Set(Id(L"UVClipTransform"), transform);
}

// Reports true whatever the argument, so the result says the flag is supported, not what it is
// now. The getter of the same name returns the flag itself.
bool UberAdvancedMaterialEffectInstance::InstancedFlag(bool instanced) {
    Set(Id(L"InstancedFlag"), instanced);
    return true;
}
bool UberAdvancedMaterialEffectInstance::InstancedFlag() const {
    return Get<bool>(Id(L"InstancedFlag"));
}

// Stores the buffer only if this instance really has a structured buffer parameter at that index.
// Otherwise the call is ignored, and the result is true in either case, so it can't be used to
// learn whether the buffer was taken.
bool UberAdvancedMaterialEffectInstance::LightInfoArray(IBuffer* buffer) {
    constexpr int index = Id(L"LightInfoArray");
    // The index is compared with the count before the parameter list is read, so an instance with
    // fewer parameters ends up with null here instead of a read past the end.
    const AParameter* parameter = index < Values().Count() ? Values().Parameters()[index] : nullptr;
    // Setting the buffer that is already there is skipped, so the parameter is not written again
    // for no change.
    if (parameter && parameter->Type() == EParameterType::StructuredBuffer &&
        Values().AsBuffer(index) != buffer) {
        Values().AsBuffer(index, buffer);
    }
    return true;
}
IBuffer* UberAdvancedMaterialEffectInstance::LightInfoArray() const {
    return Values().AsBuffer(Id(L"LightInfoArray"));
}

// ---- Queries of the draw

bool UberAdvancedMaterialEffectInstance::HasCutoutMap() const {
    // Answered from the current values: a map set and cleaned before any query must still count.
    const bool answer = Get<bool>(kCutoutOpacity.isMap) && Get<TextureInstance*>(kCutoutOpacity.map);
    // The answer is kept in mHasCutoutMap as well, which needs the cast because the query is
    // const. The stored copy is refreshed on each call and never used to answer this one.
    const_cast<UberAdvancedMaterialEffectInstance*>(this)->mHasCutoutMap = answer;
    return answer;
}

// Goes from the material to the draw: first the transparency mark and level, then the cutout, and
// last the alpha of the given colour or of the context. The first one that says transparent ends
// the search.
bool UberAdvancedMaterialEffectInstance::IsTransparent(const ADrawContext& context,
                                                       const vec4<float>* color) const {
    if (mIsTransparent || TransparencyLevel().IsGreaterThanValue(0.0f)) {
        return true;
    }
    if (mCutoutIsTransparent) {
        // With the map switch on, only the presence of a texture counts, and vertex alpha and the
        // literal are not consulted. With it off, vertex alpha is always a cut, and a literal is
        // one below 1: 0.99 cuts, 1.0 does not.
        const bool cut = Get<bool>(kCutoutOpacity.isMap)
                             ? Get<TextureInstance*>(kCutoutOpacity.map) != nullptr
                             : Get<bool>(kCutoutVertexAlpha) || Get<float>(kCutoutOpacity.value) < 1.0f;
        if (cut) {
            return true;
        }
    }
    // The context is read only when no colour is passed; a colour that is given replaces the
    // context's alpha entirely.
    const float alpha = color ? color->w : EffectView(context).ExtraColorAndAlpha().w;
    // An alpha of exactly 1 is opaque, and anything below it is transparent.
    return alpha < 1.0f;
}

// ---- Reading a material back

bool UberAdvancedMaterialEffectInstance::GetAdvancedMaterial(AdvancedMaterial& m) const {
    // Writes this instance's channels into the given material one by one through its setters.
    // Second-layer colours and levels, blend methods, tint, ambient level and the decal switch are
    // not handed over, so the material keeps whatever it had for them.
    m.EmissiveColor(EmissiveColor());
    m.DiffuseColor(DiffuseColor());
    // The level goes over as a map or a number, not as a source. A map switch without a texture
    // therefore passes a null map, where DiffuseLevel() would have given a literal 0.
    if (Get<bool>(kDiffuseLevel.isMap)) {
        m.DiffuseLevelMap(Get<TextureInstance*>(kDiffuseLevel.map));
    } else {
        m.DiffuseLevel(Get<float>(kDiffuseLevel.value));
    }
    m.DiffuseRoughness(DiffuseRoughness());
    m.SpecularColor(SpecularColor());
    m.SpecularLevel(SpecularLevel());
    m.SpecularGlossiness(SpecularGlossiness());
    // The two highlight enumerations are matched by number, so their members must keep equal
    // values for the type to survive the trip.
    m.HighlightType(static_cast<AdvancedMaterial::HighlightTypeEnum>(HighlightType()));
    m.SpecularIsMetal(SpecularIsMetal());
    m.ReflectEnvironment(ReflectEnvironment());
    m.CustomReflectivity(CustomReflectivity());
    m.CustomReflectivityAtNormalAngle(CustomReflectivityAtNormalAngle());
    m.CustomReflectivityAtGrazingAngle(CustomReflectivityAtGrazingAngle());
    m.Anisotropy(Anisotropy());
    // When the diffuse colour serves as the transparent one, this instance's transparency colour
    // is not passed on and the material's own stays unchanged.
    if (!UseDiffuseAsTransparent()) {
        m.TransparencyColor(TransparencyColor());
    }
    m.TransparencyLevel(TransparencyLevel());
    m.IndexOfRefraction(IndexOfRefraction());
    m.BumpMap(BumpMap());
    m.BumpMap2(BumpMap2());
    m.BumpMapIsNormal(BumpMapIsNormal());
    m.BumpMapIsNormal2(BumpMapIsNormal2());
    m.BumpAmount(BumpAmount());
    m.BumpAmount2(BumpAmount2());
    m.BumpExcludesDiffuse(BumpExcludesDiffuse());
    // Passes the source that the getter resolves, so a cutout taken from vertex alpha arrives as a
    // vertex source and not as the stored literal.
    m.CutoutOpacity(CutoutOpacity());
    m.IgnoreNormals(IgnoreNormals());
    m.EnergyConservation(EnergyConservation());
    m.UVClipFlag(UVClipFlag());
    m.UVClipTransform(UVClipTransform());
    m.AlphaTestEnabled(AlphaTestEnabled());
    m.UsePhysicallyBasedDiffuse(UsePhysicallyBasedDiffuse());
    // There is no failing path: the result is true whatever the channels hold.
    return true;
}

} // namespace Vyr::Devices
