// The system parameters that carry the lights of the active graphic scheme and their shadows. They read the
// lights area, and are the one place of this area that does.

#include "effects/parameters/SystemParameterRows.h"
#include "vyr/buffers/VertexBuffer.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/effects/EffectInstance.h"
#include "vyr/effects/RenderEffect.h"
#include "vyr/effects/parameters/ParameterSet.h"
#include "vyr/fragments/Fragment.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/lights/LightInstance.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/objects/Threads.h"
#include "vyr/objects/math/Locale.h"
#include "vyr/states/StateCaches.h"
#include "vyr/system/Sys.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/textures/Raster.h"
#include "vyr/textures/TextureInstance.h"

#include <algorithm>
#include <array>
#include <vector>

namespace Vyr::Devices {
namespace {

/// The entries of the per-light shadow arrays, and the cascades of one light.
constexpr int kShadowEntries = 8;
// Also the stride of the cascade array: each light owns four matrices in a row, 8 * 4 = 32 in all.
constexpr int kCascades = 4;
/// The most records of the light array.
constexpr int kMaxArrayLights = 32;

/// One light of "LightArray", as shaders declare it.
struct LightRecord {
    // The order of the members is the layout that shaders see, so a change here needs the same
    // change in the shader's declaration.
    vec4<float> color, ambientColor, specularColor, direction, position, attenuation, cone;
};
// Seven vectors of four 4-byte floats make 7 * 16 = 112 bytes; a member added or padding
// introduced stops the build.
static_assert(sizeof(LightRecord) == 112, "shaders read the records as they are written");

using Target = IParameterActivationTarget;

// A short-lived view of the scheme's activated lights. It refers to the scheme and reads the count
// once, so it must not outlive the scheme or a change to the activated lights.
struct Lights {
    explicit Lights(const ADrawContext& context)
        : scheme(context.ActiveGraphicScheme()), count(scheme.ActivatedLightCount()) {}

    // The result may be null, so the loops over lights test each one before use.
    const LightInstance* operator[](int index) const { return scheme.GetActivatedLight(index); }
    const LightInstance* First() const { return count > 0 ? (*this)[0] : nullptr; }

    // Must stay declared before `count`: members are initialized in declaration order, and the
    // count is read through this reference.
    GraphicScheme& scheme;
    int count;
};

// A zero vector is returned as it is, which avoids a division by zero. For example (0, 3, 4) has
// length 5 and becomes (0, 0.6, 0.8).
vec3<float> NormalizedOrZero(const vec3<float>& v) {
    const float length = Length(v);
    return length > 0 ? v / length : v;
}

// The light's position in the world locale. When the light is already there the conversion is
// skipped; otherwise it runs in double precision and is narrowed to float only at the end, which
// keeps rounding small for distant positions.
vec3<float> WorldPosition(const ADrawContext& context, const BasicLightProperties& light) {
    if (light.Locale() == context.WorldLocale()) {
        return light.Position();
    }
    return vec3<float>(ALocaleStrategy::TransformPoint(vec3<double>(light.Position()), light.Locale(),
                                                       context.WorldLocale()));
}

// The shadow transform is kept relative to the light's own locale, so for another locale it is
// recalculated for the world locale and then narrowed to a float matrix.
mat4<float> WorldShadowTransform(const ADrawContext& context, const BasicLightProperties& light) {
    if (light.Locale() == context.WorldLocale()) {
        return light.ShadowMapTransform();
    }
    return ALocaleStrategy::CalculateTransform(light.ShadowMapTransform(), light.Locale(),
                                               context.WorldLocale())
        .ToMat4();
}

// Null when the light has no shadow map. The texture, array and size rows all go through here, so
// they agree on the level of detail.
IBaseRaster* ShadowRaster(const ADrawContext& context, const BasicLightProperties& light) {
    const TextureInstance* map = light.ShadowMap();
    return map ? map->TheTextureByLOD(context.ActiveTextureLOD()) : nullptr;
}

// Null both for a light without a shadower and for a shadower of another class; the functions that
// take the result accept null.
ShadowMapShadower* ShadowMapShadowerOf(const LightInstance& light) {
    return dynamic_cast<ShadowMapShadower*>(light.Shadower());
}

/// The kinds of shadow-map shadower, by the internal name of their fragment.
enum class EShadowerKind : int { None = 0, PCF4, CSM4, Var4, ExpVar4, Omni, Var4Cube, ExpVar4Cube };

// The numbers reach shaders through "ubershadowmaptypearray". The enumerators after `None` must
// stay in the order of `kNames`, because the result is computed from the position in that list.
EShadowerKind KindOf(const ShadowMapShadower* shadower) {
    const AFragment* fragment = shadower ? shadower->ShaderFragment() : nullptr;
    if (!fragment) {
        return EShadowerKind::None;
    }
    // The names are looked up once, at the first call. The search compares pointers, which relies
    // on equal names sharing one interned string.
    static UString* const kNames[] = {VYR_NAME(L"shadowerPCF4"),       VYR_NAME(L"shadowerCSM4"),
                                      VYR_NAME(L"shadowerVar4"),       VYR_NAME(L"shadowerExpVar4"),
                                      VYR_NAME(L"shadowerOmni"),       VYR_NAME(L"shadowerVar4Cube"),
                                      VYR_NAME(L"shadowerExpVar4Cube")};
    // "shadowerVar4" stands at index 2, so 2 + 1 = 3 gives `Var4`. The added one keeps 0 for
    // `None`, which also covers a fragment of an unlisted name.
    const auto* found = std::ranges::find(kNames, fragment->InternalName());
    return found == std::end(kNames) ? EShadowerKind::None
                                     : static_cast<EShadowerKind>(found - std::begin(kNames) + 1);
}

template <class... Kinds>
bool IsOneOf(EShadowerKind kind, Kinds... kinds) {
    // The fold is true when at least one kind matches, and false for an empty list.
    return ((kind == kinds) || ...);
}

/// The parameter of the shadower's first set whose semantic is `semantic`; null when there is none.
const AParameter* ShadowerValue(const AShadower* shadower, UString* semantic) {
    if (!shadower || shadower->ParameterSetCount() == 0) {
        return nullptr;
    }
    // The cast is there because the set is reached through a non-const method; the set is only
    // read here.
    AParameterSet& set = const_cast<AShadower*>(shadower)->Parameters(0);
    return set[set.IndexOfSemantic(semantic)];
}

/// Whether the parameter keeps one value of type T.
template <class T>
bool Stores(const AParameter& parameter) {
    const EParameterType type = parameter.Type();
    // A three-vector may be declared as a colour, a four-vector as a colour with alpha, and a
    // matrix under either of two names. For other types the alias is the type itself, so the
    // second comparison adds nothing.
    const EParameterType alias = std::is_same_v<T, vec3<float>>   ? EParameterType::Color
                                 : std::is_same_v<T, vec4<float>> ? EParameterType::ColorAlpha
                                 : std::is_same_v<T, mat4<float>> ? EParameterType::Matrix
                                                                  : ParameterTypeOf<T>;
    // An array size of 0 marks a single value, and null storage means that no value was set. Both
    // must be tested before the value is read as a T.
    return (type == ParameterTypeOf<T> || type == alias) && parameter.Storage() && parameter.ArraySize() == 0;
}

// Leaves `value` untouched when it returns false, so the default that the caller put there
// survives a missing parameter, a wrong type or empty storage.
template <class T>
bool ReadValue(const AParameter* parameter, T& value) {
    if (!parameter || !Stores<T>(*parameter)) {
        return false;
    }
    value = parameter->Value<T>();
    return true;
}

/// The first four matrices of a matrix array; missing ones stay zero.
bool ReadCascades(const AParameter* parameter, mat4<float>* cascades) {
    // Accepts only an array of matrices that has storage; a single matrix is refused, since its
    // array size is 0.
    const bool matrices =
        parameter && parameter->ArraySize() > 0 && parameter->Storage() &&
        (parameter->Type() == EParameterType::Float4x4 || parameter->Type() == EParameterType::Matrix);
    if (!matrices) {
        return false;
    }
    const auto* stored = static_cast<const mat4<float>*>(parameter->Storage());
    // The smaller count protects both sides: an array of 3 copies 3 matrices, and one of 6 copies
    // only 4. `cascades` must have room for four and be filled beforehand, as entries that are not
    // copied keep what they held.
    std::copy_n(stored, std::min(kCascades, parameter->ArraySize()), cascades);
    return true;
}

/// What names the material being drawn: its instance's name, its effect's, or the effect's class. Null
/// without one.
UString* MaterialName(const ADrawContext& context) {
    const EffectInstance* instance = context.ActiveEffectInstance();
    if (!instance) {
        return nullptr;
    }
    // The most specific name comes first, so that a warning points at the instance where it has a
    // name. An instance without an effect is told by its own class.
    if (instance->Name()) {
        return instance->Name();
    }
    const IRenderEffect* effect = instance->Effect();
    if (!effect) {
        return instance->ClassName();
    }
    return effect->Name() ? effect->Name() : effect->ClassName();
}

/// The light types and materials that "bad light type" has been given for since the system started.
struct ToldLightTypes {
    struct Told {
        UString* material;
        ELightType type;
        // A pair matches on the material's pointer and the type, so the same bad type is reported
        // again for another material, and all unnamed contexts share the null material.
        bool operator==(const Told&) const = default;
    };

    static ToldLightTypes& Get() {
        // Created at the first use, and the language guarantees that this happens once even when
        // threads race.
        static ToldLightTypes told;
        return told;
    }

    // Runs at shutdown. The emptied list makes the next warning register the callback again, so a
    // system that is started anew reports its bad types afresh.
    static void Forget() {
        ToldLightTypes& told = Get();
        const Threads::Lock lock(told.mutex);
        told.list.clear();
    }

    // Guards `list`; both `Forget` and `WarnOfBadLightType` hold it while they touch the list.
    Threads::Mutex mutex;
    std::vector<Told> list;
};

/// "bad light type", with the type, the material and why, once for each type and material while the system
/// is up: a scene is drawn again and again, and the light with it.
void WarnOfBadLightType(const ADrawContext& context, ELightType type) {
    UString* material = MaterialName(context);
    ToldLightTypes& told = ToldLightTypes::Get();
    // The lock spans the search and the insertion: released in between, two threads could both
    // miss the pair and both report it.
    const Threads::Lock lock(told.mutex);
    if (std::ranges::find(told.list, ToldLightTypes::Told{material, type}) != told.list.end()) {
        return;
    }
    // The list is empty just before its first entry since the start or the last `Forget`, so the
    // callback is registered once for each run.
    if (told.list.empty()) {
        Sys::AddShutdownCallback(&ToldLightTypes::Forget);
    }
    told.list.push_back({material, type});
    // A bad type may lie outside the table of names, so the index is tested before it is used. A
    // negative value becomes a huge unsigned one and fails the same test.
    const auto index = static_cast<std::size_t>(type);
    ObjModel::Warning(L"bad light type", index < LightTypeNames.size() ? LightTypeNames[index] : L"unknown",
                      material ? material->Text() : L"(no material)",
                      L"The light array takes directional, point and spot lights: this light is left out.");
}

/// The lights of "LightArray" in its order: its directional lights, then its point lights, then its spot
/// lights, taken in activation order until `limit` are found. Degenerate and user lights are left out; the
/// others are told of through `context` when it is given.
int ArrayLights(const Lights& lights, int limit, std::array<const LightInstance*, kMaxArrayLights>& out,
                const ADrawContext* warn) {
    // The lists are left uninitialized, as only the first `counts[list]` entries of each are read.
    // Each can hold all the lights, so `limit` must not exceed `kMaxArrayLights`.
    std::array<const LightInstance*, kMaxArrayLights> byType[3];
    int counts[3] = {0, 0, 0};
    // The limit applies to the lights taken, not to those looked at: lights that are skipped use
    // up no room.
    for (int i = 0; i < lights.count && counts[0] + counts[1] + counts[2] < limit; ++i) {
        const LightInstance* light = lights[i];
        if (!light || light->LightProperties().IsDegenerate()) {
            continue;
        }
        int list;
        switch (light->LightProperties().Type()) {
            case ELightType::Directional: list = 0; break;
            case ELightType::Point: list = 1; break;
            case ELightType::Spot: list = 2; break;
            // Inside the switch `continue` moves on to the next light, so `list` is set whenever
            // the line after the switch is reached.
            case ELightType::User: continue;
            default:
                if (warn) {
                    WarnOfBadLightType(*warn, light->LightProperties().Type());
                }
                continue;
        }
        byType[list][counts[list]++] = light;
    }
    // For a point light A, a spot light B, a directional light C and a point light D with a limit
    // of 3, A, B and C are taken and written as C, A, B. D is left out although its type comes
    // before B's.
    int written = 0;
    for (int list = 0; list < 3; ++list) {
        for (int k = 0; k < counts[list]; ++k) {
            out[written++] = byType[list][k];
        }
    }
    return written;
}

LightRecord RecordOf(const ADrawContext& context, const LightInstance& instance) {
    const BasicLightProperties& light = instance.LightProperties();
    // Starts zeroed, so the fields that a type does not use are zero: no position or attenuation
    // for a directional light, no direction for a point light, and no cone unless it is a spot
    // light.
    LightRecord record{};
    record.color = {light.Color(), 1};
    record.ambientColor = {light.AmbientColor(), 1};
    record.specularColor = {light.SpecularColor(), 1};
    const ELightType type = light.Type();
    if (type == ELightType::Directional || type == ELightType::Spot) {
        // The direction is reversed, so shaders read the way towards the light: (0, -2, 0) is
        // stored as (0, 1, 0). The "lightdirection" row sends it unreversed.
        record.direction = {-NormalizedOrZero(light.Direction()), 0};
    }
    if (type == ELightType::Point || type == ELightType::Spot) {
        record.position = {WorldPosition(context, light), 1};
        // Packs the three attenuation factors and puts the range in the fourth component.
        record.attenuation = {light.Attenuation(), light.Range()};
    }
    if (type == ELightType::Spot) {
        const vec2<float> cone = light.SpotlightCosConeParam().Effective();
        record.cone = {cone.x, cone.y, 0, 0};
    }
    return record;
}

// Light functions: (context, parameter, target).
using LightFunction = void (*)(ADrawContext&, const AParameter&, Target&);

// Adapts a light function to the form of a row. The function is a template argument, so the lambda
// captures nothing; parameter and target must not be null.
template <LightFunction Activate>
constexpr SystemParameterRow LightRow(std::wstring_view semantic, EParameterActivationGroup group) {
    return {semantic, group,
            [](ADrawContext& context, const AParameter*& parameter, const ParameterValues*, int,
               Target* target) { Activate(context, *parameter, *target); }};
}

/// A value of the first light, not sent without one.
template <auto Read>
void FirstLightValue(ADrawContext& context, const AParameter& parameter, Target& target) {
    // `First` is null without activated lights, and then the target is not called. The type of the
    // value sent is whatever `Read` returns.
    if (const LightInstance* light = Lights(context).First()) {
        ParameterSink{parameter, target}.Send(Read(context, light->LightProperties()));
    }
}

void FirstShadowMap(ADrawContext& context, const AParameter& parameter, Target& target) {
    if (const LightInstance* light = Lights(context).First()) {
        // A light without a shadow map still sends a null texture, whereas a scene without lights
        // sends nothing.
        target.ActivateTexture(parameter, ShadowRaster(context, light->LightProperties()), false, false);
    }
}

void FirstShadowSampler(ADrawContext& context, const AParameter& parameter, Target& target) {
    if (const LightInstance* light = Lights(context).First()) {
        const TextureInstance* map = light->LightProperties().ShadowMap();
        target.ActivateSampler(parameter, map ? map->SamplerState() : nullptr);
    }
}

void FirstShadowMapSize(ADrawContext& context, const AParameter& parameter, Target& target) {
    const LightInstance* light = Lights(context).First();
    // Sends nothing when there is no light or no map, unlike the texture row beside it. Only the
    // width is sent, so it is the size just for square maps.
    if (const IBaseRaster* raster = light ? ShadowRaster(context, light->LightProperties()) : nullptr) {
        target.ActivateInt(parameter, raster->Width());
    }
}

void LightArray(ADrawContext& context, const AParameter& parameter, Target& target) {
    const Lights lights(context);
    // Capped at 32 because the local arrays hold no more, however long the shader declares its
    // array.
    const int limit = std::min(parameter.ArraySize(), kMaxArrayLights);
    // A parameter that is no array has no room for a record, so it gets an empty array and the
    // lights are not visited.
    if (limit == 0) {
        target.ActivateStructArray(parameter, nullptr, 0);
        return;
    }
    std::array<const LightInstance*, kMaxArrayLights> chosen;
    // The context is passed on so that lights of an unsupported type are warned of here; the
    // shadow arrays pass null and stay silent.
    const int count = lights.count > 0 ? ArrayLights(lights, limit, chosen, &context) : 0;
    // Zeroed records matter in a scene without lights, where the first of them is sent as the dark
    // one.
    std::array<LightRecord, kMaxArrayLights> records{};
    for (int i = 0; i < count; ++i) {
        records[i] = RecordOf(context, *chosen[i]);
    }
    // A variant lit by a single light reads the first record whatever the counts say, so a scene that
    // gives the array no light still overwrites it with a dark one rather than keep an earlier draw's.
    target.ActivateStructArray(parameter, records.data(), std::max(count, 1));
}

/// Counts the lights of one type among the first n that the light array can hold.
template <ELightType Wanted>
void LightCount(ADrawContext& context, const AParameter& parameter, Target& target) {
    const Lights lights(context);
    // This is the array size of the count parameter itself, and 0 means no limit. With 2 and the
    // lights directional, point, directional, the directional count is 1: the first two lights
    // fill the room and the third is not reached.
    const int limit = parameter.ArraySize();
    int wanted = 0, others = 0;
    for (int i = 0; i < lights.count && (limit == 0 || wanted + others < limit); ++i) {
        const LightInstance* light = lights[i];
        // The same exclusions as in `ArrayLights`, so that a light which gets no record is not
        // counted either.
        if (!light || light->LightProperties().IsDegenerate()) {
            continue;
        }
        const ELightType type = light->LightProperties().Type();
        if (type == Wanted) {
            ++wanted;
        } else if (type == ELightType::Directional || type == ELightType::Point || type == ELightType::Spot) {
            // Only the lights that the array takes use up its room.
            ++others;
        }
    }
    target.ActivateInt(parameter, wanted);
}

/// The lights that own the entries of the per-light shadow arrays: those of "LightArray", in its order.
struct ShadowEntries {
    // A null context keeps `ArrayLights` silent about bad types, or each of the many shadow rows
    // would go through the warning as well.
    explicit ShadowEntries(const ADrawContext& context) : lights(context) {
        count = lights.count > 0 ? ArrayLights(lights, kShadowEntries, owners, nullptr) : 0;
    }

    // `lights.count` is the number of activated lights and `count` the number that own an entry.
    // The array functions send nothing only when the first is 0; a scene with just user lights
    // still sends arrays of default values.
    Lights lights;
    std::array<const LightInstance*, kMaxArrayLights> owners{};
    int count = 0;
};

/// One entry per light from `read(context, light, entry)`, which leaves an entry it cannot fill as it is.
template <class T, auto Read, auto Send>
void ShadowArray(ADrawContext& context, const AParameter& parameter, Target& target) {
    const ShadowEntries entries(context);
    if (entries.lights.count == 0) {
        return;
    }
    // Entries start with their default value and keep it where there is no owner or `Read` finds
    // nothing. All eight are always sent, so entries of an earlier scene do not linger.
    std::array<T, kShadowEntries> values{};
    for (int i = 0; i < entries.count; ++i) {
        Read(context, *entries.owners[i], values[i]);
    }
    (target.*Send)(parameter, values.data(), kShadowEntries);
}

void KindEntry(ADrawContext&, const LightInstance& light, int& entry) {
    // A light without a shadow-map shadower gets 0, the same as an entry without a light.
    entry = static_cast<int>(KindOf(ShadowMapShadowerOf(light)));
}

void RasterEntry(ADrawContext& context, const LightInstance& light, IBaseRaster*& entry) {
    entry = ShadowRaster(context, light.LightProperties());
}

void SizeEntry(ADrawContext& context, const LightInstance& light, int& entry) {
    // Without a map the entry stays 0, so index and size still line up across the arrays.
    if (const IBaseRaster* raster = ShadowRaster(context, light.LightProperties())) {
        entry = raster->Width();
    }
}

void TransformEntry(ADrawContext& context, const LightInstance& light, mat4<float>& entry) {
    // Written whether or not the light has a shadow map, so the type entry has to tell a shader if
    // the transform is of use.
    entry = WorldShadowTransform(context, light.LightProperties());
}

/// The shadower's value `Semantic` for the kinds that have it.
template <class T, const wchar_t* Semantic, EShadowerKind... Kinds>
void ShadowerEntry(ADrawContext&, const LightInstance& light, T& entry) {
    const ShadowMapShadower* shadower = ShadowMapShadowerOf(light);
    // A light without a shadow-map shadower has kind `None`, which no row lists, so it is skipped
    // here.
    if (IsOneOf(KindOf(shadower), Kinds...)) {
        // The result may be ignored: a value that is missing or of another type leaves the entry
        // at its default.
        ReadValue(ShadowerValue(shadower, Intern(Semantic)), entry);
    }
}

// Does the work of `ShadowArray` by hand, because the texture call takes two arrays of flags
// besides the rasters. The rows for flat and for cube maps both send this same list, so an index
// means the same light in either.
void ShadowTextures(ADrawContext& context, const AParameter& parameter, Target& target) {
    const ShadowEntries entries(context);
    if (entries.lights.count == 0) {
        return;
    }
    std::array<IBaseRaster*, kShadowEntries> rasters{};
    for (int i = 0; i < entries.count; ++i) {
        RasterEntry(context, *entries.owners[i], rasters[i]);
    }
    const std::array<bool, kShadowEntries> no{};
    target.ActivateTextureArray(parameter, rasters.data(), no.data(), no.data(), kShadowEntries);
}

void CascadeTransforms(ADrawContext& context, const AParameter& parameter, Target& target) {
    const ShadowEntries entries(context);
    if (entries.lights.count == 0) {
        return;
    }
    std::array<mat4<float>, kShadowEntries * kCascades> matrices{};
    // The zeros are written out so that unused blocks do not depend on what a default matrix
    // holds.
    std::ranges::fill(matrices, mat4<float>(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
    for (int i = 0; i < entries.count; ++i) {
        const ShadowMapShadower* shadower = ShadowMapShadowerOf(*entries.owners[i]);
        if (KindOf(shadower) == EShadowerKind::CSM4) {
            // Each light owns the block that starts at four times its entry, so entry 2 fills
            // matrices 8 to 11. Lights without cascades leave their block zero, which keeps the
            // index fixed for the shader.
            ReadCascades(ShadowerValue(shadower, VYR_NAME(L"lightViewProj")), &matrices[kCascades * i]);
        }
    }
    target.ActivateMatrixArray(parameter, matrices.data(), kShadowEntries * kCascades);
}

/// A value of the first light's shadow-map shadower, which must have it.
template <class T, const wchar_t* Semantic>
void FirstShadowerValue(ADrawContext& context, const AParameter& parameter, Target& target) {
    const LightInstance* light = Lights(context).First();
    T value{};
    // Unlike `ShadowerEntry` this does not ask for the shadower's kind: having a readable value
    // under the semantic is enough. Without one nothing is sent.
    if (light && ReadValue(ShadowerValue(ShadowMapShadowerOf(*light), Intern(Semantic)), value)) {
        ParameterSink{parameter, target}.Send(value);
    }
}

void FirstCascades(ADrawContext& context, const AParameter& parameter, Target& target) {
    const LightInstance* light = Lights(context).First();
    const ShadowMapShadower* shadower = light ? ShadowMapShadowerOf(*light) : nullptr;
    if (!shadower) {
        return;
    }
    // The parameter must exist for anything to be sent. One that exists but is no matrix array
    // with storage sends four zero matrices, as `ReadCascades` then leaves the filled array alone.
    const AParameter* value = ShadowerValue(shadower, VYR_NAME(L"lightViewProj"));
    if (!value) {
        return;
    }
    std::array<mat4<float>, kCascades> matrices;
    std::ranges::fill(matrices, mat4<float>(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
    ReadCascades(value, matrices.data());
    target.ActivateMatrixArray(parameter, matrices.data(), kCascades);
}

/// The value of the first activated light whose shadow-map shadower has it.
template <class T, const wchar_t* Semantic>
void SceneShadowValue(ADrawContext& context, const AParameter& parameter, Target& target) {
    const Lights lights(context);
    // All activated lights are searched, including those that "LightArray" leaves out. One value
    // serves the whole scene, so the first that can be read ends the search.
    for (int i = 0; i < lights.count; ++i) {
        const LightInstance* light = lights[i];
        T value{};
        if (light && ReadValue(ShadowerValue(ShadowMapShadowerOf(*light), Intern(Semantic)), value)) {
            ParameterSink{parameter, target}.Send(value);
            return;
        }
    }
}

void ShadowDensity(ADrawContext& context, const AParameter& parameter, Target& target) {
    const LightInstance* light = Lights(context).First();
    // Takes any shadower, not just the shadow-map class, and reads the input of its fragment by
    // name instead of searching a parameter set by semantic.
    const AShadower* shadower = light ? light->Shadower() : nullptr;
    const AFragment* fragment = shadower ? shadower->ShaderFragment() : nullptr;
    const InParameter* density = fragment ? fragment->Input(VYR_NAME(L"shadowDensity")) : nullptr;
    float value = 0;
    // A null `density` is accepted by `ReadValue`, so the missing light, shadower, fragment and
    // input all end here with nothing sent.
    if (ReadValue<float>(density, value)) {
        target.ActivateFloat(parameter, value);
    }
}

// The samplers, the light records and the atlas belong to the context's device: a context without one gets
// none of them.

template <const wchar_t* Name>
void NamedSampler(ADrawContext& context, const AParameter& parameter, Target& target) {
    // The device's cache finds the sampler state by its interned name. Without a device null is
    // sent, so the target is called in either case.
    target.ActivateSampler(parameter,
                           context.HasVirtualDevice()
                               ? context.VirtualDevice().Caches().SamplerStates().Acquire(Intern(Name))
                               : nullptr);
}

void LightInfoArray(ADrawContext& context, const AParameter& parameter, Target& target) {
    // The buffer is asked for only when there is a device, and null is sent otherwise.
    target.ActivateBufferSRV(parameter, context.HasVirtualDevice()
                                            ? context.ActiveGraphicScheme().GetLightInfoArray(context)
                                            : nullptr);
}

void IESArray(ADrawContext& context, const AParameter& parameter, Target& target) {
    // The atlas is null without a device, and may be null with one; both send a null texture.
    const TextureInstance* atlas =
        context.HasVirtualDevice() ? context.ActiveGraphicScheme().GetIESAtlasTexture(context) : nullptr;
    target.ActivateTexture(parameter, atlas ? atlas->TheTexture() : nullptr, false, false);
}

void IESSampler(ADrawContext& context, const AParameter& parameter, Target& target) {
    target.ActivateSampler(parameter,
                           context.HasVirtualDevice() ? GraphicScheme::GetIESAtlasSampler(context) : nullptr);
}

void SorbelAmbientColor(ADrawContext& context, const AParameter& parameter, Target& target) {
    // Black is the value sent when there is no ambient shader, no fragment or no readable
    // "ambientIn" input, so this row always sends something.
    vec3<float> color{0, 0, 0};
    const AFragmentInstance* ambient = context.ActiveGraphicScheme().AmbientShader();
    const AFragment* fragment = ambient ? ambient->ShaderFragment() : nullptr;
    if (const InParameter* input = fragment ? fragment->Input(VYR_NAME(L"ambientIn")) : nullptr) {
        ReadValue(input, color);
    }
    target.ActivateFloat3(parameter, color);
}

void UberAmbientColor(ADrawContext& context, const AParameter& parameter, Target& target) {
    // Without a device there is no scene to cache the sum for: it is summed afresh.
    const std::int64_t stamp = context.HasVirtualDevice() ? context.VirtualDevice().SceneStamp() : -1;
    // The scheme is given the scene stamp to decide whether its ambient sum is still current; -1
    // stands for a context without a device.
    target.ActivateFloat3(parameter, context.ActiveGraphicScheme().UpdateAmbientShader(stamp));
}

// The semantics by which shadower values are found.
constexpr wchar_t kSplits[] = L"splits";
// Named arrays are used because a string literal cannot be a template argument, while the address
// of a constant with static storage can.
constexpr wchar_t kBorder[] = L"border";
constexpr wchar_t kThreshold[] = L"threshold";
constexpr wchar_t kExpFactor[] = L"expFactor";
constexpr wchar_t kRange[] = L"range";
constexpr wchar_t kLightView[] = L"lightView";
constexpr wchar_t kShadowColor[] = L"shadowColor";
constexpr wchar_t kShadowDensity[] = L"shadowDensity";
constexpr wchar_t kZSense[] = L"projectionzsense";
constexpr wchar_t kPower[] = L"power";
// This and the next name sampler states in the device's cache, for `NamedSampler`; they are not
// looked up in a shadower.
constexpr wchar_t kPointClamp[] = L"PointClamp";
constexpr wchar_t kLinearClamp[] = L"LinearClamp";

using K = EShadowerKind;
using G = EParameterActivationGroup;

// Rows that convert a position or a shadow transform to the world locale stand in the
// `LightingLocale` group, because their values change with that locale as well as with the lights.
// A new row that uses `WorldPosition` or `WorldShadowTransform` belongs there too.
constexpr SystemParameterRow kRows[] = {
    LightRow<FirstLightValue<[](ADrawContext&, const BasicLightProperties& l) { return l.Color(); }>>(
        L"lightcolor", G::Lighting),
    LightRow<FirstLightValue<[](ADrawContext&, const BasicLightProperties& l) { return l.AmbientColor(); }>>(
        L"lightambientcolor", G::Lighting),
    LightRow<FirstLightValue<[](ADrawContext&, const BasicLightProperties& l) { return l.SpecularColor(); }>>(
        L"lightspecularcolor", G::Lighting),
    LightRow<FirstLightValue<[](ADrawContext&, const BasicLightProperties& l) {
        // Sent as the light points, only brought to unit length; the records of "LightArray" hold
        // the opposite direction.
        return NormalizedOrZero(l.Direction());
    }>>(L"lightdirection", G::Lighting),
    LightRow<FirstLightValue<WorldPosition>>(L"lightposition", G::LightingLocale),
    LightRow<FirstShadowMap>(L"shadowmap", G::Lighting),
    LightRow<FirstShadowSampler>(L"shadowmapsampler", G::Lighting),
    LightRow<FirstShadowMapSize>(L"shadowmapsize", G::Lighting),
    LightRow<FirstLightValue<WorldShadowTransform>>(L"shadowmapxform", G::LightingLocale),

    LightRow<LightArray>(L"LightArray", G::LightingLocale),
    LightRow<LightCount<ELightType::Directional>>(L"dirlightcount", G::Lighting),
    LightRow<LightCount<ELightType::Point>>(L"pointlightcount", G::Lighting),
    LightRow<LightCount<ELightType::Spot>>(L"spotlightcount", G::Lighting),

    LightRow<LightInfoArray>(L"LightInfoArray", G::Lighting),
    LightRow<IESArray>(L"IESArray", G::Lighting),
    LightRow<IESSampler>(L"IESSampler", G::Lighting),

    LightRow<SorbelAmbientColor>(L"SorbelAmbientColor", G::Lighting),
    LightRow<UberAmbientColor>(L"UberAmbientColor", G::Lighting),

    LightRow<ShadowArray<int, KindEntry, &Target::ActivateIntArray>>(L"ubershadowmaptypearray", G::Lighting),
    LightRow<ShadowTextures>(L"ubershadowmaparray", G::Lighting),
    LightRow<ShadowTextures>(L"ubercubeshadowmaparray", G::Lighting),
    LightRow<ShadowArray<int, SizeEntry, &Target::ActivateIntArray>>(L"ubershadowmapsizearray", G::Lighting),
    LightRow<ShadowArray<mat4<float>, TransformEntry, &Target::ActivateMatrixArray>>(
        L"UberShadowmapXformArray", G::LightingLocale),
    LightRow<
        ShadowArray<vec4<float>, ShadowerEntry<vec4<float>, kSplits, K::CSM4>, &Target::ActivateFloat4Array>>(
        L"ubercsmdepthsplitsarray", G::Lighting),
    LightRow<CascadeTransforms>(L"ubercsmshadowmapxformarray", G::Lighting),
    LightRow<
        ShadowArray<float, ShadowerEntry<float, kBorder, K::Var4, K::ExpVar4>, &Target::ActivateFloatArray>>(
        L"ubershadowmapborderarray", G::Lighting),
    LightRow<
        ShadowArray<float, ShadowerEntry<float, kThreshold, K::Var4, K::ExpVar4, K::Var4Cube, K::ExpVar4Cube>,
                    &Target::ActivateFloatArray>>(L"ubershadowmapthresholdarray", G::Lighting),
    LightRow<ShadowArray<vec2<float>, ShadowerEntry<vec2<float>, kExpFactor, K::ExpVar4, K::ExpVar4Cube>,
                         &Target::ActivateFloat2Array>>(L"ubershadowmapexpfactorarray", G::Lighting),
    LightRow<ShadowArray<
        vec2<float>,
        ShadowerEntry<vec2<float>, kRange, K::Var4, K::ExpVar4, K::Omni, K::Var4Cube, K::ExpVar4Cube>,
        &Target::ActivateFloat2Array>>(L"ubershadowmaprangearray", G::Lighting),
    LightRow<ShadowArray<mat4<float>, ShadowerEntry<mat4<float>, kLightView, K::Var4, K::ExpVar4>,
                         &Target::ActivateMatrixArray>>(L"ubershadowmaplightviewxformarray", G::Lighting),

    LightRow<SceneShadowValue<vec3<float>, kShadowColor>>(L"ubershadowmapshadowcolor", G::Lighting),
    LightRow<SceneShadowValue<float, kShadowDensity>>(L"ubershadowmapshadowdensity", G::Lighting),
    LightRow<ShadowDensity>(L"UberShadowDensity", G::Lighting),
    LightRow<NamedSampler<kPointClamp>>(L"ubershadowmappointsampler", G::Lighting),
    LightRow<NamedSampler<kLinearClamp>>(L"ubershadowmaplinearsampler", G::Lighting),

    LightRow<FirstShadowerValue<vec4<float>, kSplits>>(L"CSMDepthSplits", G::Lighting),
    LightRow<FirstCascades>(L"CSMLightViewProj", G::Lighting),
    LightRow<FirstShadowerValue<float, kZSense>>(L"CSMProjZSense", G::Lighting),
    LightRow<FirstShadowerValue<mat4<float>, kLightView>>(L"EVSMShadowMapViewXForm", G::LightingLocale),
    LightRow<FirstShadowerValue<vec2<float>, kRange>>(L"EVSMRange", G::Lighting),
    LightRow<FirstShadowerValue<float, kBorder>>(L"EVSMBorder", G::Lighting),
    LightRow<FirstShadowerValue<vec2<float>, kExpFactor>>(L"EVSMExpFactor", G::Lighting),
    LightRow<FirstShadowerValue<float, kThreshold>>(L"EVSMThreshold", G::Lighting),
    LightRow<FirstShadowerValue<float, kPower>>(L"EVSMPower", G::Lighting),
};

} // namespace

// The table is constant and has static storage, so the span stays valid for as long as the program
// runs.
std::span<const SystemParameterRow> LightParameterRows() {
    return kRows;
}

} // namespace Vyr::Devices
