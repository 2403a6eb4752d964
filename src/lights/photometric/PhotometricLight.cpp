/*
 * Turns a photometric light into the record that shaders read, and builds and feeds the fragment
 * graph that uses it. Setters write some values straight into the record, while UpdateData fills
 * in the rest just before it is bound. A light owns its record or looks into one held by a
 * PhotometricLightArray, which binds all its records as one block. PhotometricLightInstance ties a
 * light into the drawing of a material, activating it ahead of the base class's work and comparing
 * records to notice changes.
 */
#include "vyr/lights/PhotometricLight.h"

#include "vyr/draw/DrawContext.h"
#include "vyr/effects/parameters/ParameterSet.h"
#include "vyr/effects/parameters/StructWrapper.h"
#include "vyr/fragments/EffectEx.h"
#include "vyr/fragments/FragmentGraph.h"
#include "vyr/fragments/MaterialInstance.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/KString.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/objects/math/Locale.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>

namespace Vyr::Devices {
namespace {

using Raw = PhotometricLight::Raw;

/// The kind codes that photometric lights write into the light cache's records.
enum class EPhotometricKind : std::uint32_t { Isotropic = 1, Diffuse = 2, Spot = 3, IES = 4 };

// Reads the vector as an array of floats starting at x, so it fits only types made of nothing but
// floats without padding.
template <class Vector>
bool AllFinite(const Vector& v) {
    return std::ranges::all_of(std::span(&v.x, sizeof v / sizeof v.x),
                               [](float c) { return std::isfinite(c); });
}

// A zero vector comes back as zero instead of NaN, which keeps a missing direction recognisable.
vec3<float> NormalizedOrZero(const vec3<float>& v) {
    const float length = Length(v);
    return length > 0 ? v / length : v;
}

/// Rotations about one axis by the angle a, for row vectors.
mat4<float> RotationX(float a) {
    return {1, 0, 0, 0, 0, std::cos(a), std::sin(a), 0, 0, -std::sin(a), std::cos(a), 0, 0, 0, 0, 1};
}
mat4<float> RotationY(float a) {
    return {std::cos(a), 0, -std::sin(a), 0, 0, 1, 0, 0, std::sin(a), 0, std::cos(a), 0, 0, 0, 0, 1};
}
mat4<float> RotationZ(float a) {
    return {std::cos(a), std::sin(a), 0, 0, -std::sin(a), std::cos(a), 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

AParameter* InputOf(AFragment& fragment, const UString* name) {
    return fragment.Inputs()[name];
}

// The light writes its fragment's inputs at every activation. What an input holds already is left as it is: a
// write counts as a change of a parameter's own value, and in a steady frame it would have every effect take
// all of its values again at every draw.

/// Releases what the parameter holds, then holds the texture.
void HoldTexture(AParameter& parameter, TextureInstance* texture) {
    if (parameter.AsTexture() != texture) {
        parameter.AsTexture(nullptr);
        parameter.AsTexture(texture);
    }
}

// The answer tells whether the input exists, not whether it was changed.
bool SetTexture(AFragment& fragment, const UString* name, TextureInstance* texture) {
    AParameter* parameter = InputOf(fragment, name);
    if (parameter) {
        HoldTexture(*parameter, texture);
    }
    return parameter != nullptr;
}

/// Releases what the parameter holds, then holds a wrapper over the records, which it does not own. The
/// wrapper is a view, so one over the same records stands for them as they are at each draw.
bool SetRecords(AFragment& fragment, const UString* name, Raw* records, int count, bool set) {
    // With set false the input is emptied instead, and the call still succeeds as long as the
    // input exists.
    AParameter* parameter = InputOf(fragment, name);
    if (!parameter) {
        return false;
    }
    if (parameter->Type() == EParameterType::Struct) {
        const AStructWrapper* held = parameter->AsStruct();
        // Nothing to do if the input already shows these records with this count, or is already
        // empty when it should be.
        if (set ? held && held->GetValue() == records && held->GetCount() == count : !held) {
            return true;
        }
    }
    parameter->AsStruct(nullptr);
    if (set) {
        parameter->AsStruct(AutoPtr<AStructWrapper>(new StructWrapper<Raw>(records, false, count)));
    }
    return true;
}

} // namespace

// -------------------------------------------------------------------------------------------------------------
// PhotometricLight

PhotometricLight::PhotometricLight(UString* name, ALightingMode* mode, ALightShape* shape)
    : mName(name), mMode(mode), mShape(shape), mOwnsRecord(true) {
    mDescription.raw = new (std::nothrow) Raw;
}

// Looks into a record that belongs to the caller. That record has to outlive the light, unless
// OwnRecord is called first.
PhotometricLight::PhotometricLight(Raw& record) {
    mDescription.raw = &record;
    // Taken from the record so that the member and the record agree from the start.
    mDirection = record.LightParam2.xyz();
}

// The mode and shape are the same objects as in the source, but the record is a copy of its own,
// even when the source looks into an array.
PhotometricLight::PhotometricLight(const PhotometricLight& other)
    : ARefCounted(),
      NetObjectCountImpl<PhotometricLight>(),
      mName(other.mName),
      mMode(other.mMode),
      mShape(other.mShape),
      mDescription(other.mDescription),
      mOwnsRecord(true),
      mEnabled(other.mEnabled),
      mRotation(other.mRotation),
      mScaling(other.mScaling),
      mUnitsMultiplier(other.mUnitsMultiplier),
      mPhysicalScale(other.mPhysicalScale),
      mPosition(other.mPosition),
      mLocale(other.mLocale),
      mRange(other.mRange),
      mIntensity(other.mIntensity),
      mAmbientOnly(other.mAmbientOnly),
      mAffectDiffuse(other.mAffectDiffuse),
      mAffectSpecular(other.mAffectSpecular) {
    // The description was copied with the source's pointer, which has to be replaced, or both
    // lights would write to and delete one record.
    mDescription.raw = new (std::nothrow) Raw(*other.mDescription.raw);
    // mDirection is not in the list above; this sets it along with the unit vector in the record.
    LightDirection(other.mDirection);
}

// Afterwards the light owns its record in every case. One that looked into an array's record lets
// go of it, and that record keeps its old values.
PhotometricLight& PhotometricLight::operator=(const PhotometricLight& other) {
    if (this == &other) {
        return *this;
    }
    Raw* own = mOwnsRecord ? mDescription.raw : new (std::nothrow) Raw;
    *own = *other.mDescription.raw;
    mName = other.mName;
    mMode = other.mMode;
    mShape = other.mShape;
    // The description is taken over field by field, so that the source's record pointer never
    // lands here.
    mDescription.webTexture = other.mDescription.webTexture;
    mDescription.shapeGeometry = other.mDescription.shapeGeometry;
    mDescription.raw = own;
    mOwnsRecord = true;
    mEnabled = other.mEnabled;
    mRotation = other.mRotation;
    mScaling = other.mScaling;
    mUnitsMultiplier = other.mUnitsMultiplier;
    mPhysicalScale = other.mPhysicalScale;
    mPosition = other.mPosition;
    mLocale = other.mLocale;
    mRange = other.mRange;
    mIntensity = other.mIntensity;
    mAmbientOnly = other.mAmbientOnly;
    mAffectDiffuse = other.mAffectDiffuse;
    mAffectSpecular = other.mAffectSpecular;
    // Has to follow the change of mDescription.raw, because it writes through that pointer.
    LightDirection(other.mDirection);
    return *this;
}

PhotometricLight::~PhotometricLight() {
    if (mOwnsRecord) {
        delete mDescription.raw;
    }
}

// Moves the light to a record of its own with the same values, so that the storage it looked into
// can go. Does nothing for a light that owns its record already.
void PhotometricLight::OwnRecord() {
    if (!mOwnsRecord) {
        mDescription.raw = new (std::nothrow) Raw(*mDescription.raw);
        mOwnsRecord = true;
    }
}

// Setting the mode that is already in place keeps the web texture.
void PhotometricLight::LightingMode(ALightingMode* mode) {
    if (mode != mMode.Get()) {
        // The new mode's graph must not sample the distribution of the old one.
        mDescription.webTexture.Reset();
    }
    mMode = mode;
}

// The position is in the coordinates of the given locale, which UpdateData relies on when it moves
// the point to the world of a draw.
void PhotometricLight::LightPosition(const vec3<float>& position, ALocale* locale) {
    mPosition = position;
    mLocale = locale;
}

// The point is made local while still in double precision, and only then cut to float. At
// 10000000.25 a float can step only by 1 and would lose the fraction; relative to a locale at
// 10000000 the 0.25 survives. Without a locale the world position is cast directly.
void PhotometricLight::LightPosition(const vec3<double>& position, ALocaleStrategy* strategy) {
    mLocale = strategy ? strategy->LocaleForPoint(position) : nullptr;
    mPosition = vec3<float>(mLocale ? mLocale->ToLocalPoint(position) : position);
}

// Keeps the direction as given in the member and its unit vector in the record. The w beside it
// holds the far part of the range, written by UpdateData, and must be preserved.
void PhotometricLight::LightDirection(const vec3<float>& direction) {
    mDirection = direction;
    const vec3<float> unit = NormalizedOrZero(direction);
    mDescription.raw->LightParam2 = {unit, mDescription.raw->LightParam2.w};
}

// The w beside the colour belongs to LightFov and is carried over.
void PhotometricLight::LightColor(const vec3<float>& color) {
    mDescription.raw->LightParam4 = {color, mDescription.raw->LightParam4.w};
}

// Stored without normalising, since RotationMatrix does that. The w beside it holds the scaled
// intensity.
void PhotometricLight::LightUp(const vec3<float>& up) {
    mDescription.raw->LightParam3 = {up, mDescription.raw->LightParam3.w};
}

// The record holds the cosine of the half angle, so this undoes the setter for angles from 0 to 2
// pi, up to rounding.
float PhotometricLight::LightFov() const {
    return 2 * std::acos(mDescription.raw->LightParam4.w);
}

void PhotometricLight::LightFov(float angle) {
    mDescription.raw->LightParam4.w = std::cos(angle / 2);
}

// Brings the record up to date from the members. Without a context the position stays in the
// light's own locale; with one it is moved to the locale of the world being drawn.
void PhotometricLight::UpdateData(ADrawContext* context) {
    Raw& raw = *mDescription.raw;
    // A disabled or ambient-only light keeps its record but has both contribution flags cleared.
    const bool lit = mEnabled && !mAmbientOnly;
    raw.LightType.z = lit && mAffectDiffuse ? 1 : 0;
    raw.LightType.w = lit && mAffectSpecular ? 1 : 0;
    raw.LightParam3.w = mIntensity / mPhysicalScale;

    vec3<float> position = mPosition;
    if (context && context->WorldLocale() != mLocale) {
        position = vec3<float>(
            ALocaleStrategy::TransformPoint(vec3<double>(mPosition), mLocale, context->WorldLocale()));
    }
    raw.LightParam1 = {position, mRange.x};
    raw.LightParam2.w = mRange.y;

    const ALightingMode* mode = mMode;
    // Direction and up are read back from the record, where the setters have put them.
    const mat4<float> orientation =
        mode ? mode->RotationMatrix(raw.LightParam2.xyz(), raw.LightParam3.xyz()) : mat4<float>();
    const float m = mUnitsMultiplier;
    // Sizes are divided by the units multiplier: a scaling of 2 with a multiplier of 4 gives 0.5.
    const mat4<float> scaling(mScaling.x / m, 0, 0, 0, 0, mScaling.y / m, 0, 0, 0, 0, mScaling.z / m, 0, 0, 0,
                              0, 1);
    // Negated angles in the order z, y, x make the inverse of turning by x, then y, then z.
    const mat4<float> rotation =
        Multiply(Multiply(RotationZ(-mRotation.z), RotationY(-mRotation.y)), RotationX(-mRotation.x));
    const mat4<float> world = Multiply(Multiply(orientation, rotation), scaling);
    // The world matrix must be invertible, which calls for a scaling without zeros.
    raw.LightIWMat = Inverse(world);

    if (mode) {
        // The mode fills LightType.y and the shape LightType.x, completing the flags set in z and
        // w above.
        mode->SetValues(mDescription);
    }
    if (const ALightShape* shape = mShape) {
        shape->SetValues(mDescription, mUnitsMultiplier);
    }
}

// Tests the values that go into the record, in the form in which UpdateData writes them. Testing
// the quotients also catches a physical scale or units multiplier of 0, which would turn finite
// members into infinity or NaN.
bool PhotometricLight::IsFinite() const {
    const ALightingMode* mode = mMode;
    const auto* spot = dynamic_cast<const SpotLightingMode*>(mode);
    const bool spotFinite =
        !spot || (AllFinite(vec3<float>(spot->InnerAngle(), spot->OuterAngle(), spot->FallOff())) &&
                  AllFinite(spot->Attenuation()));
    return AllFinite(mPosition) && AllFinite(mDirection) && AllFinite(LightUp()) &&
           AllFinite(mDescription.raw->LightParam4) && AllFinite(mRange) &&
           std::isfinite(mIntensity / mPhysicalScale) && AllFinite(mRotation) &&
           AllFinite(mScaling / mUnitsMultiplier) && spotFinite;
}

// A light without a mode counts as pointing somewhere, whatever its direction.
bool PhotometricLight::PointsNowhere() const {
    // Only the isotropic mode shines alike in every direction.
    const ALightingMode* mode = mMode;
    return mode && mode->Mode() != ELightingMode::Isotropic && mDirection == vec3<float>(0, 0, 0);
}

// Copies values from the light's record into one of the light cache. It does not call UpdateData,
// so position, intensity, flags and matrix are those of the last update. On false the cache record
// is left untouched.
bool PhotometricLight::GetShadingData(ADrawContext&, LightShadingData& record) const {
    // The cache's empty record lights nothing, where this one would make whatever it reaches black.
    if (!IsFinite() || PointsNowhere()) {
        return false;
    }
    const Raw& raw = *mDescription.raw;
    const auto copy = [](float* out, const vec4<float>& row) {
        out[0] = row.x;
        out[1] = row.y;
        out[2] = row.z;
    };
    copy(record.color, raw.LightParam4);
    record.intensity = raw.LightParam3.w;
    copy(record.position, raw.LightParam1);
    // Without a mode the kind keeps whatever the caller put there.
    if (const ALightingMode* mode = mMode) {
        switch (mode->Mode()) {
            case ELightingMode::Diffuse:
                record.kind = static_cast<std::uint32_t>(EPhotometricKind::Diffuse);
                break;
            case ELightingMode::Spot: record.kind = static_cast<std::uint32_t>(EPhotometricKind::Spot); break;
            case ELightingMode::IES: record.kind = static_cast<std::uint32_t>(EPhotometricKind::IES); break;
            default: record.kind = static_cast<std::uint32_t>(EPhotometricKind::Isotropic); break;
        }
    }
    copy(record.direction, raw.LightParam2);
    // Bit 0 stands for diffuse and bit 1 for specular, so a light that does both has flags 3.
    record.flags = (raw.LightType.z != 0 ? 1u : 0u) | (raw.LightType.w != 0 ? 2u : 0u);
    copy(record.up, raw.LightParam3);
    record.atlasIndex = LightShadingData::NO_ATLAS_ENTRY;
    const bool spot = mMode && mMode->Mode() == ELightingMode::Spot;
    // The atlas fields are reused here: for a spot the origin carries the cosines of the inner and
    // outer half angles, for other modes zeros.
    record.atlasOrigin[0] = spot ? raw.SpotProps.x : 0;
    record.atlasOrigin[1] = spot ? raw.SpotProps.y : 0;
    record.atlasSize[0] = record.atlasSize[1] = 1;
    // The last four rows hold the inverse of the light's world matrix.
    static_assert(offsetof(LightShadingData, ambientColor) + sizeof(mat4<float>) == sizeof(LightShadingData));
    // The copy starts at ambientColor and deliberately runs on to the end of the struct. The
    // assertion above stops the build if the fields from there on no longer match the size of the
    // matrix.
    std::memcpy(record.ambientColor, raw.LightIWMat.m, sizeof raw.LightIWMat);
    return true;
}

// Updates the record and binds it, with the web texture if there is one, to the fragment's inputs.
// The result is false if there is no fragment or an input it needs is missing.
bool PhotometricLight::ActivateShadeFragment(AFragment* fragment, ADrawContext* context) {
    if (!fragment) {
        return false;
    }
    UpdateData(context);
    // The name is set when a graph is built. A light made by an array starts without one, so its
    // record is updated here and the array does the binding.
    if (!mName) {
        return true;
    }
    bool result = true;
    if (TextureInstance* web = mDescription.webTexture) {
        const bool texture = SetTexture(*fragment, VYR_NAME(L"IESTex"), web);
        AParameter* sampler = InputOf(*fragment, VYR_NAME(L"IESSampler"));
        if (sampler) {
            ASamplerState* state =
                texture && sampler->Type() == EParameterType::Sampler ? web->SamplerState() : nullptr;
            if (sampler->AsSampler() != state) {
                sampler->AsSampler(nullptr);
                sampler->AsSampler(state);
            }
        }
        result = texture && sampler;
    }
    // SetRecords stands first so that it runs even when result is false; it then empties the input
    // instead of leaving old records bound.
    return SetRecords(*fragment, VYR_NAME(L"LightInfo"), mDescription.raw, 0, result) && result;
}

// Joins the common description fragment to the one for the light's mode. Gives null if the mode,
// the shape or either fragment is missing.
AutoPtr<FragmentGraph> PhotometricLight::BuildGraph() {
    const ALightingMode* mode = mMode;
    const ALightShape* shape = mShape;
    if (!mode || !shape) {
        return nullptr;
    }
    const KString& modeName = LightingModeNames()[static_cast<int>(mode->Mode())];
    const wchar_t* typeName = LightTypeNames[static_cast<int>(shape->LightType())];
    // Made from the mode and the shape type, as in Photo, Spot, the type name and Light.
    // BuildGraph changes the light's own name, and the name is set even if a fragment then turns
    // out to be missing.
    mName = Intern(KString().Add("Photo", modeName.View(), typeName, "Light").View());
    ClassFactory& factory = ObjModel::Factory();
    const AutoPtr<AFragment> description = factory.CreateAs<AFragment>(VYR_NAME(L"LightDesc"));
    const AutoPtr<AFragment> distribution =
        factory.CreateAs<AFragment>(Intern(KString().Add("Photo", modeName.View()).View()));
    if (!description || !distribution) {
        return nullptr;
    }
    distribution->Name(mName);
    // The graph is added from the distribution's output, so this link is what ties the description
    // fragment to it.
    FragmentGraph::Connect(description->Output(VYR_NAME(L"dummy")), distribution->Input(VYR_NAME(L"dummy")));
    AutoPtr<FragmentGraph> graph = new FragmentGraph;
    graph->Name(mName);
    graph->AddGraph(distribution->Output(0), true);
    // UpdateFragmentInstance looks for this keyword to tell a graph built here from a foreign one.
    graph->AddKeyword(VYR_NAME(L"PhotoLight"));
    // Comes after mName is set, since activation stops before binding while the light has no name.
    ActivateShadeFragment(graph, nullptr);
    return graph;
}

// The graph is built first because that also sets the name given to the instance. If no graph can
// be built, the instance is still returned, with a null fragment.
PhotometricLightInstance* PhotometricLight::CreateLightInstance() {
    const AutoPtr<FragmentGraph> graph = BuildGraph();
    auto* instance = new PhotometricLightInstance(this);
    instance->Name(mName);
    instance->ShaderFragment(graph);
    instance->StampModified(AFragmentInstance::WHOLE_INSTANCE, 0);
    return instance;
}

// A fragment that carries the keyword only has its inputs written again; any other is replaced by
// a new graph. The instance is stamped with the tag in both cases, and left unstamped when the
// result is false.
bool PhotometricLight::UpdateFragmentInstance(std::int64_t tag, AFragmentInstance* instance) {
    if (!instance) {
        return false;
    }
    AFragment* fragment = instance->ShaderFragment();
    if (fragment && fragment->ContainsKeyword(VYR_NAME(L"PhotoLight"))) {
        ActivateShadeFragment(fragment, nullptr);
    } else {
        const AutoPtr<FragmentGraph> graph = BuildGraph();
        if (!graph) {
            return false;
        }
        instance->ShaderFragment(graph);
    }
    instance->StampModified(AFragmentInstance::WHOLE_INSTANCE, tag);
    return true;
}

// Approximates the light with a basic one. A spot stays a spot, and every other mode becomes a
// point light, losing its distribution.
LightInstance* PhotometricLight::CreateFallBackLightInstance() const {
    BasicLightValues values;
    const ALightingMode* mode = mMode;
    const auto* spot = dynamic_cast<const SpotLightingMode*>(mode);
    values.type = mode && mode->Mode() == ELightingMode::Spot ? ELightType::Spot : ELightType::Point;
    values.color = values.specularColor = LightColor() * mIntensity;
    values.ambientColor = {0, 0, 0};
    values.position = mPosition;
    values.locale = mLocale;
    values.direction = mDirection;
    values.range = mRange.y;
    // Only the quadratic term is set, with the distance scaled by the units multiplier. At a
    // multiplier of 0.01 and a distance of 200 it is 0.0001 * 40000 = 4, the same falloff as at 2
    // scaled units.
    values.attenuation = {0, 0, mUnitsMultiplier * mUnitsMultiplier};
    if (spot) {
        values.spotCone = {spot->InnerAngle(), spot->OuterAngle()};
    }
    return new LightInstance(values);
}

// -------------------------------------------------------------------------------------------------------------
// PhotometricLightArray

PhotometricLightArray::PhotometricLightArray(UString* name, int count)
    : mName(name), mRecords(std::max(count, 0)), mLights(std::max(count, 0)) {}

// Copies the records but not the light objects, which look into the other array's storage.
// GetLight makes new ones over the copied records.
PhotometricLightArray::PhotometricLightArray(const PhotometricLightArray& other)
    : ARefCounted(),
      NetObjectCountImpl<PhotometricLightArray>(),
      mName(other.mName),
      mRecords(other.mRecords),
      mLights(other.mRecords.size()) {}

PhotometricLightArray& PhotometricLightArray::operator=(const PhotometricLightArray& other) {
    if (this != &other) {
        // The lights have to go before the records are assigned, as that may move the storage they
        // point into.
        ReleaseLights();
        mName = other.mName;
        mRecords = other.mRecords;
        mLights.assign(mRecords.size(), nullptr);
    }
    return *this;
}

PhotometricLightArray::~PhotometricLightArray() {
    // Lights still held elsewhere must leave the records before the vector is destroyed.
    ReleaseLights();
}

// Drops the array's lights and then resets the records. The order matters: a surviving light has
// to copy its record before it is cleared.
void PhotometricLightArray::ReleaseLights() {
    for (AutoPtr<PhotometricLight>& light : mLights) {
        // A light that others still hold keeps its values when the records go.
        if (light && light->RefCount() > 1) {
            light->OwnRecord();
        }
        light.Reset();
    }
    for (PhotometricLight::Raw& record : mRecords) {
        record = {};
    }
}

// Makes the light on first use and returns the same one afterwards; an index out of range gives
// null. The light points straight into mRecords, so that vector must not be resized while lights
// exist.
PhotometricLight* PhotometricLightArray::GetLight(int index) {
    if (index < 0 || index >= LightCount()) {
        return nullptr;
    }
    if (!mLights[index]) {
        mLights[index] = new PhotometricLight(mRecords[index]);
    }
    return mLights[index];
}

bool PhotometricLightArray::ActivateShadeFragment(ShadeFragment* fragment, ADrawContext* context) {
    if (!fragment) {
        return false;
    }
    // Shared by all the calls of place: once one input is missing, the inputs handled after it are
    // emptied instead of filled.
    bool result = true;
    const auto place = [&](const char* kind, int index, auto set) {
        // An array named Lamps looks for Lamps_Tex2 and Lamps_Geom2 for the light at index 2.
        AParameter* parameter = InputOf(*fragment, Intern(KString().Add(mName, '_', kind, index).View()));
        if (!parameter) {
            result = false;
            return;
        }
        set(*parameter, result);
    };
    for (int i = 0; i < LightCount(); ++i) {
        PhotometricLight* light = mLights[i];
        // A slot never asked for has no light object, and its record goes to the shader as it
        // stands.
        if (!light) {
            continue;
        }
        // Called to bring the light's record up to date; its answer does not count towards the
        // array's result.
        light->ActivateShadeFragment(fragment, context);
        if (TextureInstance* web = light->Description().webTexture) {
            place("Tex", i,
                  [web](AParameter& parameter, bool set) { HoldTexture(parameter, set ? web : nullptr); });
        }
        if (Objects::IWorld* geometry = light->Description().shapeGeometry) {
            place("Geom", i, [geometry](AParameter& parameter, bool set) {
                // The parameter can hold only counted objects, so geometry that is not one leaves
                // the input empty.
                ARefCounted* held = set ? dynamic_cast<ARefCounted*>(geometry) : nullptr;
                if (parameter.AsCountedObject() != held) {
                    parameter.AsCountedObject(nullptr);
                    parameter.AsCountedObject(held);
                }
            });
        }
    }
    // The wrapper covers every record, not only the first.
    return SetRecords(*fragment, mName, mRecords.data(), LightCount(), result) && result;
}

// -------------------------------------------------------------------------------------------------------------
// PhotometricLightInstance

PhotometricLightInstance::PhotometricLightInstance(PhotometricLight* light) : mLight(light) {
    // Its activation writes the fragment's inputs, and its updates stamp it.
    WatchInputWrites(false);
    LightProperties().AmbientColor({0, 0, 0});
    LightProperties().SetAdditionalPropertyHoder(light);
    // Records the starting state, so that TakeOwnChanges reports only what changes from here on.
    KeepDrawn();
}

// Gives the copy a light and a fragment of its own, so that changing or activating one instance
// does not write into the other.
PhotometricLightInstance::PhotometricLightInstance(const PhotometricLightInstance& other)
    : LightInstance(other), NetObjectCountImpl<PhotometricLightInstance>() {
    WatchInputWrites(false);
    if (const PhotometricLight* light = other.mLight) {
        mLight = new PhotometricLight(*light);
    }
    if (const AFragment* fragment = other.ShaderFragment()) {
        ShaderFragment(AutoPtr<AFragment>(static_cast<AFragment*>(fragment->Clone())));
    }
    // Points the properties at the copy's own light rather than the source's, or at nothing if
    // there is none.
    LightProperties().SetAdditionalPropertyHoder(mLight.Get());
    KeepDrawn();
}

PhotometricLightInstance::~PhotometricLightInstance() = default;

// Remembers the record and web texture as the basis for TakeOwnChanges. The update runs without a
// context, which keeps the basis independent of the world being drawn.
void PhotometricLightInstance::KeepDrawn() {
    PhotometricLight* light = mLight;
    if (!light || !light->Description().raw) {
        return;
    }
    light->UpdateData(nullptr);
    mDrawn = *light->Description().raw;
    mDrawnWeb = light->Description().webTexture.Get();
}

// Reports whether the light's values differ from the remembered ones and takes the new ones as the
// basis, so one change is reported once. The update again runs without a context, because
// otherwise a mere change of the world's locale would look like a change of the light.
bool PhotometricLightInstance::TakeOwnChanges() {
    PhotometricLight* light = mLight;
    PhotometricLight::Raw* raw = light ? light->Description().raw : nullptr;
    if (!raw) {
        return false;
    }
    // The record stays as the last activation left it, in the locale of that draw's world, until the next.
    const PhotometricLight::Raw shown = *raw;
    light->UpdateData(nullptr);
    // The records are compared byte by byte, so 0 and -0 count as different while an unchanged NaN
    // counts as equal.
    const bool changed =
        std::memcmp(raw, &mDrawn, sizeof mDrawn) != 0 || light->Description().webTexture.Get() != mDrawnWeb;
    if (changed) {
        mDrawn = *raw;
        mDrawnWeb = light->Description().webTexture.Get();
    }
    *raw = shown;
    return changed;
}

// The light writes its inputs first, so that the base class works with the values for this draw
// and this world.
void PhotometricLightInstance::Activate(ADrawContext& context, EffectEx* effect, UString**& names,
                                        bool force) {
    if (PhotometricLight* light = mLight) {
        light->ActivateShadeFragment(ShaderFragment(), &context);
    }
    LightInstance::Activate(context, effect, names, force);
}

// No draw is under way here, so the record is filled with the position in the light's own locale;
// Activate replaces it for a draw.
bool PhotometricLightInstance::ConnectToGraph(AFragment*& root, MaterialInstance* material,
                                              AAttachable& scratch, _ArrayList<InParameter*>& connectedInputs,
                                              UString** names, const GraphicScheme& scheme) {
    if (PhotometricLight* light = mLight) {
        light->ActivateShadeFragment(ShaderFragment(), nullptr);
    }
    return LightInstance::ConnectToGraph(root, material, scratch, connectedInputs, names, scheme);
}

// The inputs have to be bound before the base class defines the constant buffers from them.
void PhotometricLightInstance::DefineCBs(EffectEx* effect, UString**& names) {
    if (PhotometricLight* light = mLight) {
        light->ActivateShadeFragment(ShaderFragment(), nullptr);
    }
    LightInstance::DefineCBs(effect, names);
}

// An instance without a light gives false and leaves the record as it was.
bool PhotometricLightInstance::GetShadingData(ADrawContext& context, LightShadingData& record) const {
    const PhotometricLight* light = mLight;
    return light && light->GetShadingData(context, record);
}

} // namespace Vyr::Devices
