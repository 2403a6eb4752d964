#pragma once

#include "vyr/effects/parameters/Parameter.h"
#include "vyr/foundation/Object.h"
#include "vyr/lights/LightTypes.h"
#include "vyr/objects/math/Matrix.h"
#include "vyr/objects/math/Vector.h"
#include "vyr/textures/TextureInstance.h"

#include <atomic>
#include <memory>
#include <numbers>
#include <type_traits>
#include <utility>

namespace Vyr::Devices {

class AFragment;

/// A light's value that can be linked to the fragment input of the same meaning. Linked, it reads and writes
/// the input; unlinked, it reads its own local value.
template <class T>
class LightParameter {
public:
    /// Textures are held by a counted pointer and handed out bare.
    static constexpr bool IS_TEXTURE = std::is_same_v<T, AutoPtr<TextureInstance>>;
    using Value = std::conditional_t<IS_TEXTURE, TextureInstance*, T>;

    LightParameter() = default;
    explicit LightParameter(const T& value) : mValue(value) {}

    AParameter* Parameter() const { return mParameter; }
    bool IsLinked() const { return mParameter != nullptr; }
    /// Holds the input, or lets go of the link for null.
    void Link(AParameter* parameter) { mParameter = parameter; }

    /// The input's value when linked and it stores one of this type, else the local value.
    Value Effective() const {
        const AParameter* parameter = mParameter;
        if constexpr (IS_TEXTURE) {
            return parameter && parameter->IsTextureType() ? parameter->AsTexture() : mValue.Get();
        } else {
            return parameter && Stores(*parameter) ? parameter->Value<T>() : mValue;
        }
    }
    /// Writes the input and marks it changed; false, with nothing written, when unlinked.
    bool Write(const Value& value) {
        AParameter* parameter = mParameter;
        if (!parameter) {
            return false;
        }
        if constexpr (IS_TEXTURE) {
            if (parameter->IsTextureType()) {
                parameter->AsTexture(value);
            }
            MarkChanged(*parameter);
        } else if (Stores(*parameter)) {
            parameter->Value(value);
        } else {
            MarkChanged(*parameter);
        }
        return true;
    }
    /// The local value, and the input's too when linked.
    void Assign(const Value& value) {
        mValue = value;
        Write(value);
    }

    const T& Local() const { return mValue; }
    T& Local() { return mValue; }

private:
    static void MarkChanged(AParameter& parameter) {
        parameter.IsDirty(true);
        parameter.IsSet(true);
    }

    /// A colour keeps three floats as a Float3 does.
    static bool Stores(const AParameter& parameter) {
        const EParameterType type = parameter.Type();
        if constexpr (std::is_same_v<T, vec3<float>>) {
            if (type == EParameterType::Color) {
                return parameter.Storage() != nullptr;
            }
        }
        return type == ParameterTypeOf<T> && parameter.Storage() != nullptr;
    }

    AutoPtr<AParameter, Atomic> mParameter;
    T mValue{};
};

/// The description of a light that a host fills in to make a light instance.
struct VYR_DEVICES_API BasicLightValues {
    ELightType type = ELightType::Directional;
    /// The instance gets the standard shadower.
    bool castsShadow = false;
    vec3<float> color{1, 1, 1};
    vec3<float> ambientColor{0.1f, 0.1f, 0.1f};
    vec3<float> specularColor{1, 1, 1};
    /// In `locale`, null for the world.
    vec3<float> position{0, 0, 0};
    ALocale* locale = nullptr;
    vec3<float> direction{0, 0, 1};
    /// The full inner and outer angles of a spot's cone, in radians.
    vec2<float> spotCone{std::numbers::pi_v<float>, std::numbers::pi_v<float>};
    vec3<float> attenuation{1, 0, 0};
    float range = 10000;
    AutoPtr<TextureInstance> shadowMap;
    mat4<float> shadowMapTransform;
    mat4<float> shadowMapViewTransform;
    vec2<float> shadowMapRange{0, 1};

    /// Takes a position in double precision: into the locale that `strategy` picks for it, else rounded.
    void Position(const vec3<double>& p, ALocaleStrategy* strategy);
};

/// The live description of a light. Each value that shaders see is linked to the input of the same meaning
/// on the light's fragment or on its shadower's fragment; writing it then writes the input. Unlinked, the
/// setters drop the value and answer false, except the position's.
class VYR_DEVICES_API BasicLightProperties : public IBaseInterface,
                                             public NetObjectCountImpl<BasicLightProperties> {
public:
    VYR_INTERFACE(BasicLightProperties, IBaseInterface, L"BasicLightProperties")
    VYR_COUNTED(BasicLightProperties)

    explicit BasicLightProperties(ELightType type = ELightType::User);
    explicit BasicLightProperties(const BasicLightValues& values);
    /// An unlinked copy of the source's effective values.
    BasicLightProperties(const BasicLightProperties& other);
    /// Member by member: the copy shares the source's links.
    BasicLightProperties& operator=(const BasicLightProperties& other);
    ~BasicLightProperties() override;

    ELightType Type() const { return static_cast<ELightType>(mTypeWord & TYPE_MASK); }
    /// Changes the type as shaders see it; the shadow-light flag stays.
    void SetEmulatedType(ELightType type);
    bool IsShadowLight() const { return (mTypeWord & SHADOW_LIGHT_FLAG) != 0; }
    void SetShadowLight(bool on);

    ALocale* Locale() const { return mLocale; }
    void DefaultLocale(ALocale* locale) { mLocale = locale; }
    /// A light whose description lives elsewhere; not held.
    void SetAdditionalPropertyHoder(ARefCounted* holder) { mAdditionalPropertyHolder = holder; }
    ARefCounted* AdditionalPropertyHolder() const { return mAdditionalPropertyHolder; }

    /// @name Values: the getters read the effective value
    /// @{
    vec3<float> Color() const { return mColor.Effective(); }
    bool Color(const vec3<float>& color) { return Noted(mColor.Write(color), LIGHT_VALUES); }
    const vec3<float>& AmbientColor() const { return mAmbientColor; }
    /// Always stored.
    bool AmbientColor(const vec3<float>& color);
    /// What the light adds to the scene's ambient colour: nothing while a value is not finite.
    vec3<float> AddedAmbientColor() const { return IsFinite() ? mAmbientColor : vec3<float>(0, 0, 0); }
    vec3<float> SpecularColor() const { return mSpecularColor.Effective(); }
    bool SpecularColor(const vec3<float>& color) { return Noted(mSpecularColor.Write(color), LIGHT_VALUES); }
    /// In `Locale`.
    vec3<float> Position() const { return mPosition.Effective(); }
    /// Unlinked, the position is kept locally and the answer is false; the locale then stays as it was.
    bool Position(const vec3<float>& position, ALocale* locale);
    bool Position(const vec3<double>& position, ALocaleStrategy* strategy);
    vec3<float> Direction() const { return mDirection.Effective(); }
    /// Normalised unless its length is within 1% of 1; a zero direction is refused with a warning.
    bool Direction(const vec3<float>& direction);
    /// The full inner and outer angles, in radians.
    vec2<float> SpotlightCone() const;
    bool SpotlightCone(const vec2<float>& angles);
    vec3<float> Attenuation() const { return mAttenuation.Effective(); }
    bool Attenuation(const vec3<float>& attenuation) {
        return Noted(mAttenuation.Write(attenuation), LIGHT_VALUES);
    }
    float Range() const { return mRange.Effective(); }
    bool Range(float range) { return Noted(mRange.Write(range), LIGHT_VALUES); }
    TextureInstance* ShadowMap() const { return mShadowMap.Effective(); }
    /// Also tells the shadower's filter, through its "shadowMapSize" input, how many texels the map has on a
    /// side; a map without a raster leaves the size as it was.
    bool ShadowMap(TextureInstance* texture);
    mat4<float> ShadowMapTransform() const { return mShadowMapTransform.Effective(); }
    bool ShadowMapTransform(const mat4<float>& matrix) {
        return Noted(mShadowMapTransform.Write(matrix), SHADOW_VALUES);
    }
    mat4<float> ShadowMapViewTransform() const { return mShadowMapViewTransform.Effective(); }
    bool ShadowMapViewTransform(const mat4<float>& matrix) {
        return Noted(mShadowMapViewTransform.Write(matrix), SHADOW_VALUES);
    }
    vec2<float> ShadowMapRange() const { return mShadowMapRange.Effective(); }
    bool ShadowMapRange(const vec2<float>& range) {
        return Noted(mShadowMapRange.Write(range), SHADOW_VALUES);
    }
    /// @}

    /// @name The values themselves
    /// @{
    LightParameter<vec3<float>>& ColorParam() { return mColor; }
    const LightParameter<vec3<float>>& ColorParam() const { return mColor; }
    LightParameter<vec3<float>>& SpecularColorParam() { return mSpecularColor; }
    const LightParameter<vec3<float>>& SpecularColorParam() const { return mSpecularColor; }
    LightParameter<vec3<float>>& PositionParam() { return mPosition; }
    const LightParameter<vec3<float>>& PositionParam() const { return mPosition; }
    LightParameter<vec3<float>>& DirectionParam() { return mDirection; }
    const LightParameter<vec3<float>>& DirectionParam() const { return mDirection; }
    /// The cosines of the half angles, inner and outer, as the light fragments read them.
    LightParameter<vec2<float>>& SpotlightCosConeParam() { return mSpotlightCosCone; }
    const LightParameter<vec2<float>>& SpotlightCosConeParam() const { return mSpotlightCosCone; }
    LightParameter<vec3<float>>& AttenuationParam() { return mAttenuation; }
    const LightParameter<vec3<float>>& AttenuationParam() const { return mAttenuation; }
    LightParameter<float>& RangeParam() { return mRange; }
    const LightParameter<float>& RangeParam() const { return mRange; }
    LightParameter<AutoPtr<TextureInstance>>& ShadowMapParam() { return mShadowMap; }
    const LightParameter<AutoPtr<TextureInstance>>& ShadowMapParam() const { return mShadowMap; }
    LightParameter<mat4<float>>& ShadowMapTransformParam() { return mShadowMapTransform; }
    const LightParameter<mat4<float>>& ShadowMapTransformParam() const { return mShadowMapTransform; }
    LightParameter<mat4<float>>& ShadowMapViewTransformParam() { return mShadowMapViewTransform; }
    const LightParameter<mat4<float>>& ShadowMapViewTransformParam() const { return mShadowMapViewTransform; }
    LightParameter<vec2<float>>& ShadowMapRangeParam() { return mShadowMapRange; }
    const LightParameter<vec2<float>>& ShadowMapRangeParam() const { return mShadowMapRange; }
    /// @}

    /// Links the light values to the fragment's inputs of their names; null, or a missing name, unlinks.
    /// The range goes to "distanceMax" where the fragment has one, the distance at which such a light ends.
    /// The local values are not written into the inputs.
    void LinkToLightFragment(AFragment* fragment);
    /// The same for the shadow values and the shadower's fragment, whose "shadowMapSize" input then follows
    /// the width of the shadow map.
    void LinkToShadowFragment(AFragment* fragment);

    /// Whether the light adds nothing: a cone of zero width, black in all three colours, or a value that is
    /// not finite, which would make whatever it lights black. A point or spot light whose attenuation is all
    /// zeros counts as not finite, since it divides by it, and so does a light that shines along a direction
    /// of (0, 0, 0), which has no unit direction.
    bool IsDegenerate() const;
    /// Whether every light value that shaders read (colours, position, direction, cone, attenuation and
    /// range, and those of a photometric holder) is finite, and so are the unit direction and the falloff
    /// that they derive. A setter that makes one of them a NaN or an infinity warns, once until they are all
    /// finite again.
    bool IsFinite() const;
    /// Looks again whether the light is finite, for values written other than through these setters (through
    /// the linked parameters, or the holder's own setters): warns as a setter would, and notes a change of
    /// the light's values when the answer changed, so that the light's key follows.
    void RecheckFinite();

    /// What the setters wrote since the last call, which forgets it: a `LIGHT_VALUES` bit for the light's
    /// own values (the ambient colour among them, and what they pass on to the holder) and a `SHADOW_VALUES`
    /// bit for the shadower's. Effects copy a light's values only when its modified tag moves, so the light
    /// stamps itself with these. Writes through properties that share these notes count as well.
    std::uint32_t TakeChanges();
    /// Notes writes of that kind made into the linked inputs from outside the properties.
    void NoteWritten(std::uint32_t kinds) { Note(kinds); }
    static constexpr std::uint32_t LIGHT_VALUES = 1;
    static constexpr std::uint32_t SHADOW_VALUES = 2;
    /// Shares the notes of what is written with `other`, whose inputs these properties write too: a write
    /// through either is then a change for both. The next `TakeChanges` reports every kind.
    void ShareChangesWith(const BasicLightProperties& other);

    /// Writes the shadow values into the inputs of their names on `fragment`, a copy of the shadower's.
    void WriteShadowValuesInto(AFragment& fragment) const;

    /// Writes every value of the record again, locally and through the links, in the order of the
    /// constructor from values.
    void AssignValues(const BasicLightValues& values);

private:
    static constexpr std::uint32_t TYPE_MASK = 0xFF;
    static constexpr std::uint32_t SHADOW_LIGHT_FLAG = 0x100;

    /// `AssignValues`; a direction of (0, 0, 0) is taken as the light's, which then points nowhere, only when
    /// `noDirectionCounts`, and is refused otherwise.
    void AssignValues(const BasicLightValues& values, bool noDirectionCounts);

    /// `IsFinite`, with the colour, the specular colour and the cone's cosines already read.
    bool IsFiniteWith(const vec3<float>& color, const vec3<float>& specular,
                      const vec2<float>& cosines) const;
    /// Whether the direction's squared length, from which shaders derive the unit direction, is finite, and
    /// the direction is not (0, 0, 0) where the light shines along it.
    bool DerivesFinite() const;
    /// The effective values as a record.
    BasicLightValues EffectiveValues() const;
    /// Counts of the writes of each kind, kept by all the properties that write the same inputs.
    struct ChangeNotes {
        std::atomic<std::uint32_t> writes[2] = {0, 0};
    };

    /// Passes a setter's answer on, and notes a write of that kind.
    bool Noted(bool written, std::uint32_t kind) {
        if (written) {
            Note(kind);
        }
        WarnIfNotFinite();
        return written;
    }
    void Note(std::uint32_t kinds);
    /// Warns when the light has just stopped being finite.
    void WarnIfNotFinite();
    /// Whether the light divides by an attenuation of all zeros.
    bool FallsOffInfinitely() const;
    /// Whether the light is of a kind that shines along its direction, and that direction is (0, 0, 0).
    bool PointsNowhere() const;

    ALocale* mLocale = nullptr;
    std::uint32_t mTypeWord = 0;
    LightParameter<vec3<float>> mColor{{1, 1, 1}};
    vec3<float> mAmbientColor{0.1f, 0.1f, 0.1f};
    LightParameter<vec3<float>> mSpecularColor{{1, 1, 1}};
    LightParameter<vec3<float>> mPosition{{0, 0, 0}};
    LightParameter<vec3<float>> mDirection{{0, 0, 1}};
    LightParameter<vec2<float>> mSpotlightCosCone{{0, 0}};
    LightParameter<vec3<float>> mAttenuation{{1, 0, 0}};
    LightParameter<float> mRange{10000};
    LightParameter<AutoPtr<TextureInstance>> mShadowMap;
    LightParameter<mat4<float>> mShadowMapTransform;
    LightParameter<mat4<float>> mShadowMapViewTransform;
    LightParameter<vec2<float>> mShadowMapRange{{0, 1}};
    /// The filter's texel count on a side, written from the map's raster whenever the map is.
    LightParameter<int> mShadowMapSize{512};
    ARefCounted* mAdditionalPropertyHolder = nullptr;
    std::shared_ptr<ChangeNotes> mNotes = std::make_shared<ChangeNotes>();
    /// The counts of `mNotes` at the last `TakeChanges`.
    std::uint32_t mSeen[2] = {0, 0};
    /// The light was not finite after the last setter, and has been warned about.
    bool mNotFinite = false;
    /// Within `AssignValues`, whose steps see a light that is only partly assigned.
    bool mAssigning = false;
    /// Whether the light was given a direction of (0, 0, 0), and no other since.
    bool mNoDirection = false;
};

} // namespace Vyr::Devices
