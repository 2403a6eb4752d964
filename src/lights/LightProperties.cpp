#include "vyr/lights/LightProperties.h"

#include "vyr/fragments/Fragment.h"
#include "vyr/lights/PhotometricLight.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/objects/math/Locale.h"
#include "vyr/textures/Raster.h"

#include <cmath>

namespace Vyr::Devices {
namespace {

/// The position of a double-precision world point in `locale`, or the point rounded without one.
vec3<float> InLocale(const vec3<double>& p, const ALocale* locale) {
    return vec3<float>(locale ? locale->ToLocalPoint(p) : p);
}

/// The texels of the map on a side, which a filter that steps from texel to texel must know; 0 without one.
int MapSize(const TextureInstance* map) {
    const IBaseRaster* raster = map ? map->TheTexture() : nullptr;
    return raster ? raster->Width() : 0;
}

/// Links the value to the fragment's input of that name; without the fragment, or the input, unlinks it.
template <class T>
void LinkInput(LightParameter<T>& value, AFragment* fragment, const wchar_t* name) {
    if (!fragment) {
        value.Link(nullptr);
        return;
    }
    AParameterSet& inputs = fragment->Inputs();
    const int index = inputs.IndexOfName(Intern(name));
    value.Link(index >= 0 ? inputs[index] : nullptr);
}

/// Writes the fragment's input of that name, when it has one, as a value linked to it would.
template <class T>
void WriteInput(AFragment& fragment, const wchar_t* name, const typename LightParameter<T>::Value& value) {
    LightParameter<T> input;
    LinkInput(input, &fragment, name);
    input.Write(value);
}

/// Zero when every component is finite, a NaN otherwise: `c - c` is zero only for a finite `c`.
float Spread(float c) {
    return c - c;
}

float Spread(const vec2<float>& v) {
    return Spread(v.x) + Spread(v.y);
}

float Spread(const vec3<float>& v) {
    return Spread(v.x) + Spread(v.y) + Spread(v.z);
}

/// True when no component of the values is a NaN or an infinity.
template <class... Values>
bool AllFinite(const Values&... values) {
    return (Spread(values) + ...) == 0.0f;
}

} // namespace

void BasicLightValues::Position(const vec3<double>& p, ALocaleStrategy* strategy) {
    locale = strategy ? strategy->LocaleForPoint(p) : nullptr;
    position = InLocale(p, locale);
}

BasicLightProperties::BasicLightProperties(ELightType type) : mTypeWord(static_cast<std::uint32_t>(type)) {}

BasicLightProperties::BasicLightProperties(const BasicLightValues& values)
    : mTypeWord(static_cast<std::uint32_t>(values.type)) {
    AssignValues(values);
}

BasicLightProperties::BasicLightProperties(const BasicLightProperties& other)
    : IBaseInterface(), NetObjectCountImpl<BasicLightProperties>(), mTypeWord(other.mTypeWord) {
    BasicLightValues values = other.EffectiveValues();
    values.type = other.Type();
    AssignValues(values, other.mNoDirection);
    mLocale = other.mLocale;
}

BasicLightProperties& BasicLightProperties::operator=(const BasicLightProperties& other) = default;
BasicLightProperties::~BasicLightProperties() = default;

BasicLightValues BasicLightProperties::EffectiveValues() const {
    BasicLightValues values;
    values.locale = mLocale;
    values.color = Color();
    values.ambientColor = mAmbientColor;
    values.specularColor = SpecularColor();
    values.position = Position();
    values.direction = Direction();
    values.spotCone = SpotlightCone();
    values.attenuation = Attenuation();
    values.range = Range();
    values.shadowMap = ShadowMap();
    values.shadowMapTransform = ShadowMapTransform();
    values.shadowMapViewTransform = ShadowMapViewTransform();
    values.shadowMapRange = ShadowMapRange();
    return values;
}

void BasicLightProperties::AssignValues(const BasicLightValues& values) {
    AssignValues(values, true);
}

void BasicLightProperties::AssignValues(const BasicLightValues& values, bool noDirectionCounts) {
    mAssigning = true;
    mColor.Assign(values.color);
    mAmbientColor = values.ambientColor;
    mSpecularColor.Assign(values.specularColor);
    Position(values.position, nullptr);
    mLocale = values.locale;
    // A record without a direction makes a light that points nowhere, which is left out until it is given
    // one, rather than one that shines along whatever its fragment held.
    mNoDirection = noDirectionCounts && values.direction == vec3<float>(0, 0, 0);
    if (mNoDirection) {
        mDirection.Assign(values.direction);
    } else {
        // A copy of a light whose fragment holds no direction keeps it, as a setter would refuse it.
        mDirection.Local() = values.direction;
        if (values.direction != vec3<float>(0, 0, 0)) {
            Direction(values.direction);
        }
    }
    mSpotlightCosCone.Assign({std::cos(values.spotCone.x / 2), std::cos(values.spotCone.y / 2)});
    mAttenuation.Assign(values.attenuation);
    mRange.Assign(values.range);
    mShadowMap.Assign(values.shadowMap.Get());
    if (const int size = MapSize(values.shadowMap.Get())) {
        mShadowMapSize.Assign(size);
    }
    mShadowMapTransform.Assign(values.shadowMapTransform);
    mShadowMapViewTransform.Assign(values.shadowMapViewTransform);
    mShadowMapRange.Assign(values.shadowMapRange);
    Note(LIGHT_VALUES | SHADOW_VALUES);
    mAssigning = false;
    WarnIfNotFinite();
}

void BasicLightProperties::Note(std::uint32_t kinds) {
    for (std::uint32_t kind = 0; kind < 2; ++kind) {
        if (kinds & (1u << kind)) {
            mNotes->writes[kind].fetch_add(1, std::memory_order_relaxed);
        }
    }
}

std::uint32_t BasicLightProperties::TakeChanges() {
    std::uint32_t changes = 0;
    for (std::uint32_t kind = 0; kind < 2; ++kind) {
        const std::uint32_t writes = mNotes->writes[kind].load(std::memory_order_relaxed);
        if (std::exchange(mSeen[kind], writes) != writes) {
            changes |= 1u << kind;
        }
    }
    return changes;
}

void BasicLightProperties::ShareChangesWith(const BasicLightProperties& other) {
    mNotes = other.mNotes;
    for (std::uint32_t kind = 0; kind < 2; ++kind) {
        mSeen[kind] = mNotes->writes[kind].load(std::memory_order_relaxed) - 1;
    }
}

void BasicLightProperties::WriteShadowValuesInto(AFragment& fragment) const {
    WriteInput<AutoPtr<TextureInstance>>(fragment, L"shadowMap", ShadowMap());
    if (const int size = MapSize(ShadowMap())) {
        WriteInput<int>(fragment, L"shadowMapSize", size);
    }
    WriteInput<mat4<float>>(fragment, L"lightViewProj", ShadowMapTransform());
    WriteInput<mat4<float>>(fragment, L"lightView", ShadowMapViewTransform());
    WriteInput<vec2<float>>(fragment, L"range", ShadowMapRange());
}

void BasicLightProperties::SetEmulatedType(ELightType type) {
    mTypeWord = (mTypeWord & ~TYPE_MASK) | (static_cast<std::uint32_t>(type) & TYPE_MASK);
}

void BasicLightProperties::SetShadowLight(bool on) {
    mTypeWord = on ? mTypeWord | SHADOW_LIGHT_FLAG : mTypeWord & ~SHADOW_LIGHT_FLAG;
}

bool BasicLightProperties::ShadowMap(TextureInstance* texture) {
    if (!mShadowMap.Write(texture)) {
        return false;
    }
    if (const int size = MapSize(texture)) {
        mShadowMapSize.Write(size);
    }
    return Noted(true, SHADOW_VALUES);
}

bool BasicLightProperties::AmbientColor(const vec3<float>& color) {
    mAmbientColor = color;
    // The scheme sums the lights' ambient colours into its ambient shader when a light is stamped.
    return Noted(true, LIGHT_VALUES);
}

bool BasicLightProperties::Position(const vec3<float>& position, ALocale* locale) {
    if (Noted(mPosition.Write(position), LIGHT_VALUES)) {
        mLocale = locale;
        return true;
    }
    if (PhotometricLight* light = dynamic_cast<PhotometricLight*>(mAdditionalPropertyHolder)) {
        light->LightPosition(position, locale);
        return Noted(true, LIGHT_VALUES);
    }
    // Looked at once the position is kept, which is then what the light is.
    mPosition.Local() = position;
    return Noted(false, LIGHT_VALUES);
}

bool BasicLightProperties::Position(const vec3<double>& position, ALocaleStrategy* strategy) {
    if (!strategy) {
        mLocale = nullptr;
        return Position(vec3<float>(position), nullptr);
    }
    if (!mPosition.IsLinked()) {
        return false;
    }
    mLocale = strategy->LocaleForPoint(position);
    return Position(InLocale(position, mLocale), mLocale);
}

bool BasicLightProperties::Direction(const vec3<float>& direction) {
    const float length =
        std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    if (length == 0) {
        ObjModel::Warning(L"A light's direction cannot be (0, 0, 0): the light keeps the one it has.");
        return false;
    }
    // A direction whose length overflows is kept as it is, and then makes the light degenerate.
    const vec3<float> unit =
        std::isfinite(length) && std::abs(length - 1) > 0.01f ? direction / length : direction;
    const bool written = mDirection.Write(unit);
    mNoDirection = mNoDirection && !written;
    if (Noted(written, LIGHT_VALUES)) {
        return true;
    }
    if (PhotometricLight* light = dynamic_cast<PhotometricLight*>(mAdditionalPropertyHolder)) {
        light->LightDirection(unit);
        return Noted(true, LIGHT_VALUES);
    }
    return false;
}

vec2<float> BasicLightProperties::SpotlightCone() const {
    const vec2<float> cosines = mSpotlightCosCone.Effective();
    return {2 * std::acos(cosines.x), 2 * std::acos(cosines.y)};
}

bool BasicLightProperties::SpotlightCone(const vec2<float>& angles) {
    return Noted(mSpotlightCosCone.Write({std::cos(angles.x * 0.5f), std::cos(angles.y * 0.5f)}),
                 LIGHT_VALUES);
}

void BasicLightProperties::LinkToLightFragment(AFragment* fragment) {
    LinkInput(mColor, fragment, L"color");
    LinkInput(mSpecularColor, fragment, L"specularColor");
    LinkInput(mPosition, fragment, L"position");
    LinkInput(mDirection, fragment, L"direction");
    LinkInput(mSpotlightCosCone, fragment, L"coneCosIO");
    LinkInput(mAttenuation, fragment, L"attenuation");
    // Where the light fades out by distance, its "cutoffRange" is the width of the fade before
    // "distanceMax", the distance at which it ends, and the light's range is that distance: a range of 10000
    // there would dim the light to a hundredth of itself at every distance.
    const bool fades = fragment && fragment->Inputs().IndexOfName(VYR_NAME(L"distanceMax")) >= 0;
    LinkInput(mRange, fragment, fades ? L"distanceMax" : L"cutoffRange");
}

void BasicLightProperties::LinkToShadowFragment(AFragment* fragment) {
    LinkInput(mShadowMap, fragment, L"shadowMap");
    LinkInput(mShadowMapTransform, fragment, L"lightViewProj");
    LinkInput(mShadowMapViewTransform, fragment, L"lightView");
    LinkInput(mShadowMapRange, fragment, L"range");
    LinkInput(mShadowMapSize, fragment, L"shadowMapSize");
}

bool BasicLightProperties::IsFinite() const {
    return IsFiniteWith(Color(), SpecularColor(), mSpotlightCosCone.Effective());
}

bool BasicLightProperties::IsFiniteWith(const vec3<float>& color, const vec3<float>& specular,
                                        const vec2<float>& cosines) const {
    const auto* photometric = dynamic_cast<const PhotometricLight*>(mAdditionalPropertyHolder);
    return AllFinite(color, mAmbientColor, specular, Position(), Direction(), cosines, Attenuation(),
                     Range()) &&
           DerivesFinite() && (!photometric || photometric->IsFinite());
}

bool BasicLightProperties::DerivesFinite() const {
    // A direction too long for its square normalises to a NaN.
    const vec3<float> d = Direction();
    return std::isfinite(d.x * d.x + d.y * d.y + d.z * d.z) && !FallsOffInfinitely() && !PointsNowhere();
}

bool BasicLightProperties::PointsNowhere() const {
    if (const auto* photometric = dynamic_cast<const PhotometricLight*>(mAdditionalPropertyHolder)) {
        return photometric->PointsNowhere();
    }
    // A point light reads no direction; the others of these kinds turn their cone or their face along it.
    // Only a record without a direction counts: a fragment's own default leaves the light as it is.
    const ELightType type = Type();
    const bool directed = type == ELightType::Spot || type == ELightType::Directional ||
                          type == ELightType::Rect || type == ELightType::Disc;
    return directed && mNoDirection && Direction() == vec3<float>(0, 0, 0);
}

bool BasicLightProperties::FallsOffInfinitely() const {
    // A point or spot light is divided by its attenuation's polynomial over the distance, which is then 0
    // everywhere; the others read no attenuation.
    const ELightType type = Type();
    return (type == ELightType::Point || type == ELightType::Spot) && Attenuation() == vec3<float>(0, 0, 0);
}

void BasicLightProperties::RecheckFinite() {
    const bool wasNotFinite = mNotFinite;
    WarnIfNotFinite();
    if (mNotFinite != wasNotFinite) {
        Note(LIGHT_VALUES);
    }
}

void BasicLightProperties::WarnIfNotFinite() {
    if (mAssigning) {
        return;
    }
    const bool notFinite = !IsFinite();
    if (notFinite && !mNotFinite) {
        ObjModel::Warning(
            FallsOffInfinitely()
                ? L"A light's attenuation is 0 at every distance: the light is left out until it is not."
            : PointsNowhere() ? L"A light's direction is (0, 0, 0): the light is left out until it has one."
                              : L"A light value is not finite: the light is left out until it is.");
    }
    mNotFinite = notFinite;
}

bool BasicLightProperties::IsDegenerate() const {
    // Each value is read once: a linked one is read through its input.
    const vec3<float> color = Color();
    const vec3<float> specular = SpecularColor();
    const vec2<float> cosines = mSpotlightCosCone.Effective();
    if (!IsFiniteWith(color, specular, cosines)) {
        return true;
    }
    if (cosines.x == 1.0f && cosines.y == 1.0f) {
        return true;
    }
    const auto black = [](const vec3<float>& c) { return c.x == 0.0f && c.y == 0.0f && c.z == 0.0f; };
    return black(color) && black(mAmbientColor) && black(specular);
}

} // namespace Vyr::Devices
