#pragma once

#include "vyr/lights/LightDesc.h"
#include "vyr/lights/LightInstance.h"
#include "vyr/lights/LightShape.h"
#include "vyr/lights/LightingMode.h"
#include "vyr/system/Types.h"

#include <cstdint>
#include <vector>

namespace Vyr::Devices {

class FragmentGraph;
class PhotometricLightInstance;
class ShadeFragment;

/// A light in physical terms: a lighting mode for its distribution, a shape for its emitter, an intensity, a
/// colour and a place. Before each use it condenses them into the record that shaders read as "LightDesc".
class VYR_DEVICES_API PhotometricLight : public ARefCounted, public NetObjectCountImpl<PhotometricLight> {
public:
    VYR_OBJECT(PhotometricLight, ARefCounted, L"PhotometricLight")

    using Raw = SLightDesc::_LightRaw;

    /// Owns a record of its own.
    PhotometricLight(UString* name, ALightingMode* mode, ALightShape* shape);
    /// Works over a record that it does not own, such as one of an array.
    explicit PhotometricLight(Raw& record);
    /// Has a copy of the source's record, and shares its mode and shape.
    PhotometricLight(const PhotometricLight& other);
    PhotometricLight& operator=(const PhotometricLight& other);
    ~PhotometricLight() override;

    UString* LightName() const { return mName; }
    void LightName(UString* name) { mName = name; }
    ALightingMode* LightingMode() const { return mMode; }
    /// A new mode drops the web texture of the one before.
    void LightingMode(ALightingMode* mode);
    ALightShape* LightShape() const { return mShape; }
    void LightShape(ALightShape* shape) { mShape = shape; }

    bool LightEnable() const { return mEnabled; }
    void EnableLight() { mEnabled = true; }
    void DisableLight() { mEnabled = false; }
    /// Radians about x, y and z.
    const vec3<float>& LightRotation() const { return mRotation; }
    void LightRotation(const vec3<float>& rotation) { mRotation = rotation; }
    const vec3<float>& LightScaling() const { return mScaling; }
    void LightScaling(const vec3<float>& scaling) { mScaling = scaling; }
    float LightUnitsMultiplier() const { return mUnitsMultiplier; }
    void LightUnitsMultiplier(float multiplier) { mUnitsMultiplier = multiplier; }
    float LightPhysicalScale() const { return mPhysicalScale; }
    void LightPhysicalScale(float scale) { mPhysicalScale = scale; }
    /// In `Locale`.
    const vec3<float>& LightPosition() const { return mPosition; }
    void LightPosition(const vec3<float>& position, ALocale* locale);
    void LightPosition(const vec3<double>& position, ALocaleStrategy* strategy);
    ALocale* Locale() const { return mLocale; }
    /// As given; the record keeps it normalised.
    const vec3<float>& LightDirection() const { return mDirection; }
    void LightDirection(const vec3<float>& direction);
    /// Near and far.
    const vec2<float>& LightRange() const { return mRange; }
    void LightRange(const vec2<float>& range) { mRange = range; }
    float LightIntens() const { return mIntensity; }
    void LightIntens(float intensity) { mIntensity = intensity; }
    bool AmbientOnly() const { return mAmbientOnly; }
    void AmbientOnly(bool on) { mAmbientOnly = on; }
    bool AffectDiffuse() const { return mAffectDiffuse; }
    void AffectDiffuse(bool on) { mAffectDiffuse = on; }
    bool AffectSpecular() const { return mAffectSpecular; }
    void AffectSpecular(bool on) { mAffectSpecular = on; }

    vec3<float> LightColor() const { return mDescription.raw->LightParam4.xyz(); }
    void LightColor(const vec3<float>& color);
    vec3<float> LightUp() const { return mDescription.raw->LightParam3.xyz(); }
    void LightUp(const vec3<float>& up);
    /// The full field of view, in radians.
    float LightFov() const;
    void LightFov(float angle);
    const mat4<float>& LightMatrix() const { return mDescription.raw->LightIWMat; }
    void LightMatrix(const mat4<float>& matrix) { mDescription.raw->LightIWMat = matrix; }

    const SLightDesc& Description() const { return mDescription; }
    EFeatureLevel RequiredFeatureLevel() const { return EFeatureLevel::Level3_0; }

    /// Brings the record up to date, its position in the context's locale when one is given.
    void UpdateData(ADrawContext* context);
    /// Whether every value that the record is made from is finite: the intensity over the physical scale, the
    /// scaling over the units multiplier and a spot mode's cone and attenuation among them.
    bool IsFinite() const;
    /// Whether the lighting mode shines along the light's direction, and that direction is (0, 0, 0).
    bool PointsNowhere() const;
    /// The light cache's record, from the record as it stands. False, with nothing written, while the light
    /// is not finite or points nowhere.
    virtual bool GetShadingData(ADrawContext& context, LightShadingData& record) const;
    /// Refreshes the record and hands it, and the web texture, to the fragment's inputs.
    bool ActivateShadeFragment(AFragment* fragment, ADrawContext* context);

    /// An instance on the light's own fragment graph; the caller owns it.
    PhotometricLightInstance* CreateLightInstance();
    /// Refreshes the instance's fragment, or gives it a new graph; false without one.
    bool UpdateFragmentInstance(std::int64_t tag, AFragmentInstance* instance);
    /// A standard point or spot light that looks much like this one; the caller owns it.
    LightInstance* CreateFallBackLightInstance() const;

    /// Takes a copy of the record that it works over, so that the light outlives the record's owner.
    void OwnRecord();

private:
    /// The graph "Photo<mode><shape>Light" of the mode's fragment fed by "LightDesc"; null without a mode, a
    /// shape or their fragments.
    AutoPtr<FragmentGraph> BuildGraph();

    UString* mName = nullptr;
    AutoPtr<ALightingMode, Atomic> mMode;
    AutoPtr<ALightShape, Atomic> mShape;
    SLightDesc mDescription;
    bool mOwnsRecord = false;
    bool mEnabled = true;
    vec3<float> mRotation{0, 0, 0};
    vec3<float> mScaling{1, 1, 1};
    float mUnitsMultiplier = 1;
    float mPhysicalScale = 1;
    vec3<float> mPosition{0, 0, 0};
    ALocale* mLocale = nullptr;
    vec3<float> mDirection{0, -1, 0};
    vec2<float> mRange{0.001f, 1000};
    float mIntensity = 1;
    bool mAmbientOnly = false;
    bool mAffectDiffuse = true;
    bool mAffectSpecular = true;
};

/// Many photometric lights in one run of records, for fragments that light from an array. Its lights work
/// over its records; one that outlives the array keeps a copy of its record.
class VYR_DEVICES_API PhotometricLightArray : public ARefCounted,
                                              public NetObjectCountImpl<PhotometricLightArray> {
public:
    VYR_OBJECT(PhotometricLightArray, ARefCounted, L"PhotometricLightArray")

    PhotometricLightArray(UString* name, int count);
    /// The copy has the records, and makes its own lights over them.
    PhotometricLightArray(const PhotometricLightArray& other);
    PhotometricLightArray& operator=(const PhotometricLightArray& other);
    ~PhotometricLightArray() override;

    UString* Name() const { return mName; }
    int LightCount() const { return static_cast<int>(mRecords.size()); }
    /// Made over record `index` on the first call; null outside the array.
    PhotometricLight* GetLight(int index);
    PhotometricLight* operator[](int index) { return GetLight(index); }

    /// Refreshes each light and hands the records, textures and geometries to the fragment's inputs.
    bool ActivateShadeFragment(ShadeFragment* fragment, ADrawContext* context);
    AFragmentInstance* CreateFragmentInstance() { return nullptr; }
    bool UpdateFragmentInstance(std::int64_t, AFragmentInstance*) { return true; }

private:
    void ReleaseLights();

    UString* mName;
    std::vector<PhotometricLight::Raw> mRecords;
    std::vector<AutoPtr<PhotometricLight>> mLights;
};

/// The light instance through which a scheme draws a photometric light.
class VYR_DEVICES_API PhotometricLightInstance : public LightInstance,
                                                 public NetObjectCountImpl<PhotometricLightInstance> {
public:
    VYR_OBJECT(PhotometricLightInstance, LightInstance, L"PhotometricLightInstance")

    explicit PhotometricLightInstance(PhotometricLight* light);
    /// Has a copy of the light and of the fragment.
    PhotometricLightInstance(const PhotometricLightInstance& other);
    ~PhotometricLightInstance() override;

    PhotometricLightInstance* Clone() const override { return new PhotometricLightInstance(*this); }

    PhotometricLight* LightObject() const { return mLight; }

    void Activate(ADrawContext& context, EffectEx* effect, UString**& names, bool force) override;
    bool ConnectToGraph(AFragment*& root, MaterialInstance* material, AAttachable& scratch,
                        _ArrayList<InParameter*>& connectedInputs, UString** names,
                        const GraphicScheme& scheme) override;
    void DefineCBs(EffectEx* effect, UString**& names) override;
    bool GetShadingData(ADrawContext& context, LightShadingData& record) const override;

protected:
    /// Condenses the light and compares the record with the one last stamped, so that the light's setters
    /// reach the effects at the start of the next scene.
    bool TakeOwnChanges() override;

private:
    /// Keeps the light's record and web texture as they are now, as the ones last stamped.
    void KeepDrawn();

    AutoPtr<PhotometricLight, Atomic> mLight;
    SLightDesc::_LightRaw mDrawn{};
    /// Compared by address only.
    const void* mDrawnWeb = nullptr;
};

} // namespace Vyr::Devices
