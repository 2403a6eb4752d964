#pragma once

#include "vyr/foundation/Object.h"
#include "vyr/objects/Attachable.h"
#include "vyr/objects/List.h"
#include "vyr/objects/math/Box.h"
#include "vyr/objects/math/DevMatrix.h"

#include <optional>

namespace Vyr::Devices {

class ADrawContext;
class BasicLightProperties;

/// A view and a projection, and what follows from them. The world matrix leads from the camera into the
/// world; setting it or the view makes the other its inverse.
///
/// A camera that is given its view in double precision with a locale strategy keeps that precision, and its
/// single-precision matrices are then relative to `Locale`. A camera has no lock.
class VYR_DEVICES_API IRenderCamera : public ARefCounted, public AUniqueName {
public:
    VYR_INTERFACE(IRenderCamera, ARefCounted, L"IRenderCamera")

    /// Gives the context this view, projection and handedness.
    virtual void Activate(ADrawContext& context) = 0;
    /// Takes private copies of the other's matrices, and its locale and target distance.
    virtual void CopyView(const IRenderCamera& other) = 0;

    /// @name Matrices
    /// A shared matrix is held, and may be null. The double-precision getters answer null unless the matrix
    /// was given that way.
    /// @{
    virtual SharedMatrix* WorldMatrix() const = 0;
    virtual const mat4<double>* WorldMatrixDouble() const = 0;
    virtual void WorldMatrix(SharedMatrix* world) = 0;
    virtual void WorldMatrix(const mat4<double>& world, ALocaleStrategy* strategy) = 0;

    virtual SharedMatrix* ViewMatrix() const = 0;
    virtual const mat4<double>* ViewMatrixDouble() const = 0;
    virtual void ViewMatrix(SharedMatrix* view) = 0;
    virtual void ViewMatrix(const mat4<double>& view, ALocaleStrategy* strategy) = 0;

    virtual SharedMatrix* ProjectionMatrix() const = 0;
    virtual const mat4<double>* ProjectionMatrixDouble() const = 0;
    virtual void ProjectionMatrix(SharedMatrix* projection) = 0;
    virtual void ProjectionMatrix(const mat4<double>& projection) = 0;

    virtual ALocale* Locale() const = 0;
    /// @}

    /// @name Placement
    /// The rows of the world matrix, not normalised.
    /// @{
    virtual vec3<float> Position() const = 0;
    virtual vec3<float> Direction() const = 0;
    virtual vec3<float> Up() const = 0;
    virtual vec3<float> Right() const = 0;
    virtual float TargetDistance() const = 0;
    virtual void TargetDistance(float distance) = 0;
    virtual vec3<float> Target() const = 0;
    /// @}

    /// @name The view volume
    /// @{
    virtual bool IsPerspective() const = 0;
    virtual bool IsLeftHanded() const = 0;
    /// The width and height of the view; in perspective, at the target distance.
    virtual float HorizontalExtent() const = 0;
    virtual float VerticalExtent() const = 0;
    virtual vec2<float> Extents() const = 0;
    /// Full angles in radians; 0 unless in perspective.
    virtual float HorizontalFieldOfView() const = 0;
    virtual float VerticalFieldOfView() const = 0;
    virtual vec2<float> FieldOfView() const = 0;
    /// Width over height.
    virtual float AspectRatio() const = 0;
    virtual float NearClip() const = 0;
    virtual float FarClip() const = 0;
    /// @}

    /// Fills `count` distances, from the near to the far plane, that divide the view among `count - 1` shadow
    /// maps. False, with nothing written, for fewer than 2.
    virtual bool ComputeSplitLocations(int count, float* const locations) const = 0;
    /// The box around the slice of the view between two distances, in the space that `fromWorld` leads to.
    /// Equal distances stand for the near and the far plane; an inverted slice, or one of no depth, gives
    /// an empty box.
    virtual SBox3 ComputeBoundingBox(const SharedMatrix& fromWorld, float nearDistance,
                                     float farDistance) = 0;
    /// Describes the camera on the debugger output.
    virtual void Dump() = 0;
};

/// The ordinary camera. Where one of its matrices is null, what follows from it takes the identity.
class VYR_DEVICES_API ARenderCamera : public IRenderCamera,
                                      public AAttachable,
                                      public IClone,
                                      public NetObjectCountImpl<ARenderCamera> {
public:
    VYR_OBJECT(ARenderCamera, IRenderCamera, L"ARenderCamera")

    /// Has three identity matrices of its own.
    ARenderCamera();
    /// Null is the shared identity.
    ARenderCamera(SharedMatrix* view, SharedMatrix* projection);
    ARenderCamera(const mat4<double>& view, ALocaleStrategy* strategy, const mat4<double>& projection);
    /// Copies share the single-precision matrices. Only an assignment takes the name.
    ARenderCamera(const ARenderCamera& other);
    ARenderCamera& operator=(const ARenderCamera& other) = default;
    ARenderCamera* Clone() const override;

    void Activate(ADrawContext& context) override;
    void CopyView(const IRenderCamera& other) override;

    SharedMatrix* WorldMatrix() const override { return mWorld.single; }
    const mat4<double>* WorldMatrixDouble() const override { return mWorld.Precise(); }
    void WorldMatrix(SharedMatrix* world) override;
    void WorldMatrix(const mat4<double>& world, ALocaleStrategy* strategy) override;

    SharedMatrix* ViewMatrix() const override { return mView.single; }
    const mat4<double>* ViewMatrixDouble() const override { return mView.Precise(); }
    void ViewMatrix(SharedMatrix* view) override;
    void ViewMatrix(const mat4<double>& view, ALocaleStrategy* strategy) override;

    SharedMatrix* ProjectionMatrix() const override { return mProjection.single; }
    const mat4<double>* ProjectionMatrixDouble() const override { return mProjection.Precise(); }
    void ProjectionMatrix(SharedMatrix* projection) override;
    void ProjectionMatrix(const mat4<double>& projection) override;

    ALocale* Locale() const override { return mLocale; }

    vec3<float> Position() const override { return mWorld.Get().Row(3).xyz(); }
    vec3<float> Direction() const override { return mWorld.Get().Row(2).xyz(); }
    vec3<float> Up() const override { return mWorld.Get().Row(1).xyz(); }
    vec3<float> Right() const override { return mWorld.Get().Row(0).xyz(); }
    float TargetDistance() const override { return mTargetDistance; }
    void TargetDistance(float distance) override { mTargetDistance = distance; }
    vec3<float> Target() const override { return Position() + Direction() * mTargetDistance; }

    bool IsPerspective() const override;
    bool IsLeftHanded() const override;
    float HorizontalExtent() const override { return ExtentAtScale(mProjection.Get().M11); }
    float VerticalExtent() const override { return ExtentAtScale(mProjection.Get().M22); }
    vec2<float> Extents() const override { return {HorizontalExtent(), VerticalExtent()}; }
    float HorizontalFieldOfView() const override { return AngleAtScale(mProjection.Get().M11); }
    float VerticalFieldOfView() const override { return AngleAtScale(mProjection.Get().M22); }
    vec2<float> FieldOfView() const override { return {HorizontalFieldOfView(), VerticalFieldOfView()}; }
    float AspectRatio() const override;
    float NearClip() const override;
    float FarClip() const override;

    bool ComputeSplitLocations(int count, float* const locations) const override;
    SBox3 ComputeBoundingBox(const SharedMatrix& fromWorld, float nearDistance, float farDistance) override;
    void Dump() override;

    /// Makes `camera` look from the light over the scene box: orthographically along a directional light,
    /// through the cone of a spot light. False, with an error and the camera as it was, for other lights.
    static bool ComputeLightCamera(IRenderCamera& camera, const BasicLightProperties& light, SBox3& sceneBox);

private:
    /// One matrix in both precisions.
    struct Transform {
        const ADevMatrix& Get() const { return single ? *single : ADevMatrix::Identity(); }
        const mat4<double>* Precise() const { return precise ? &*precise : nullptr; }

        AutoPtr<SharedMatrix, Atomic> single;
        std::optional<mat4<double>> precise;
    };

    static Transform CopyOf(const SharedMatrix* single, const mat4<double>* precise);
    float ExtentAtScale(float scale) const;
    float AngleAtScale(float scale) const;

    Transform mWorld;
    Transform mView;
    Transform mProjection;
    ALocale* mLocale = nullptr;
    float mTargetDistance = 0;
};

/// Holds a reference on each camera.
class VYR_DEVICES_API CameraList : public _ArrayList<IRenderCamera*, RefCountedLifetime> {
public:
    CameraList() = default;
    /// Has so many null entries.
    explicit CameraList(int count);
};

/// The base of renderer plug-ins, which parameters can hold as values. The library never calls one.
class VYR_DEVICES_API ARenderer : public ARefCounted, public IPlugInObject {
public:
    UString* SuperClass() const override { return VYR_NAME(L"Renderer"); }
};

} // namespace Vyr::Devices
