/*
 * Keeps a camera's world, view and projection matrices, and answers questions such as handedness,
 * extent and clip distances from them. Each is held in single precision, with a double-precision
 * form beside it when it was set from one in a way that keeps it. Setting the world or the view
 * derives the other by inversion, so the two stay a pair. With a locale strategy, the
 * single-precision pair is relative to a locale, while the double-precision pair stays in world
 * coordinates. `Activate` hands both forms and the locale to the draw context.
 */
#include "vyr/draw/RenderCamera.h"

#include "vyr/draw/DrawContext.h"
#include "vyr/foundation/TransformHelper.h"
#include "vyr/objects/math/Locale.h"

#include <cmath>

namespace Vyr::Devices {

namespace {

// A null matrix has a null inverse, so clearing the world or the view clears its counterpart too.
SharedMatrix* NewInverse(const SharedMatrix* matrix) {
    if (!matrix) {
        return nullptr;
    }
    auto* inverse = new SharedMatrix;
    inverse->SetInverse(*matrix);
    return inverse;
}

// Going through the locale before narrowing saves precision far from the origin: near 20,000,000 a
// float moves in steps of 2.
SharedMatrix* NewLocalWorld(const mat4<double>& world, const ALocale* locale) {
    return new SharedMatrix(locale ? locale->ToLocalTransform(world) : ADevMatrix(world));
}

} // namespace

ARenderCamera::ARenderCamera()
    : mWorld{new SharedMatrix, {}}, mView{new SharedMatrix, {}}, mProjection{new SharedMatrix, {}} {}

ARenderCamera::ARenderCamera(SharedMatrix* view, SharedMatrix* projection)
    : mWorld{view ? NewInverse(view) : SharedMatrix::Identity(), {}},
      mView{view ? view : SharedMatrix::Identity(), {}},
      mProjection{projection ? projection : SharedMatrix::Identity(), {}} {}

ARenderCamera::ARenderCamera(const mat4<double>& view, ALocaleStrategy* strategy,
                             const mat4<double>& projection) {
    // The qualified names call this class's own setters, whatever a derived class overrides.
    ARenderCamera::ViewMatrix(view, strategy);
    ARenderCamera::ProjectionMatrix(projection);
}

// The attachable base is built afresh, so this constructor takes over no attachments from the
// other camera.
ARenderCamera::ARenderCamera(const ARenderCamera& other)
    : IRenderCamera(),
      AAttachable(),
      IClone(),
      NetObjectCountImpl(other),
      mWorld(other.mWorld),
      mView(other.mView),
      mProjection(other.mProjection),
      mLocale(other.mLocale),
      mTargetDistance(other.mTargetDistance) {}

ARenderCamera* ARenderCamera::Clone() const {
    return new ARenderCamera(*this);
}

void ARenderCamera::Activate(ADrawContext& context) {
    context.ViewLocaleMatrix(mView.single, mLocale, mView.Precise());
    context.ProjMatrix(mProjection.single, mProjection.Precise());
    context.IsLeftHanded(IsLeftHanded());
}

// Clones the single-precision matrix, so that later changes to the source's matrix do not reach
// the copy; an absent form stays absent.
ARenderCamera::Transform ARenderCamera::CopyOf(const SharedMatrix* single, const mat4<double>* precise) {
    return {single ? single->Clone() : nullptr, precise ? std::optional(*precise) : std::nullopt};
}

// Takes both halves of the pair as they are instead of going through the setters, which would
// invert again and replace the locale.
void ARenderCamera::CopyView(const IRenderCamera& other) {
    mView = CopyOf(other.ViewMatrix(), other.ViewMatrixDouble());
    mWorld = CopyOf(other.WorldMatrix(), other.WorldMatrixDouble());
    mProjection = CopyOf(other.ProjectionMatrix(), other.ProjectionMatrixDouble());
    mLocale = other.Locale();
    mTargetDistance = other.TargetDistance();
}

void ARenderCamera::WorldMatrix(SharedMatrix* world) {
    mLocale = nullptr;
    mWorld = {world, {}};
    mView = {NewInverse(world), {}};
}

void ARenderCamera::WorldMatrix(const mat4<double>& world, ALocaleStrategy* strategy) {
    if (!strategy) {
        return ARenderCamera::WorldMatrix(new SharedMatrix(world));
    }
    // The locale must be known before the local world is built, and that world before its inverse.
    // The strategy may answer null, and then the world is only narrowed.
    mLocale = strategy->LocaleForTransform(world);
    mWorld = {NewLocalWorld(world, mLocale), world};
    mView = {NewInverse(mWorld.single), Inverse(*mWorld.precise)};
}

void ARenderCamera::ViewMatrix(SharedMatrix* view) {
    mLocale = nullptr;
    mView = {view, {}};
    mWorld = {NewInverse(view), {}};
}

void ARenderCamera::ViewMatrix(const mat4<double>& view, ALocaleStrategy* strategy) {
    if (!strategy) {
        return ARenderCamera::ViewMatrix(new SharedMatrix(view));
    }
    // A strategy picks the locale by the camera's place in the world, so the view has to be
    // inverted first.
    const mat4<double> world = Inverse(view);
    mLocale = strategy->LocaleForTransform(world);
    mView = {new SharedMatrix(mLocale ? mLocale->ToLocalView(view) : ADevMatrix(view)), view};
    mWorld = {NewLocalWorld(world, mLocale), world};
}

void ARenderCamera::ProjectionMatrix(SharedMatrix* projection) {
    mProjection = {projection, {}};
}

void ARenderCamera::ProjectionMatrix(const mat4<double>& projection) {
    mProjection = {new SharedMatrix(projection), projection};
}

bool ARenderCamera::IsPerspective() const {
    // These three elements say how w depends on the position. They are all zero in an orthographic
    // projection, where w is constant.
    return mProjection.Get().Column(3).xyz() != vec3<float>();
}

bool ARenderCamera::IsLeftHanded() const {
    // A mirroring view has a negative determinant and so flips the handedness that the projection
    // gives. A product of zero counts as left-handed.
    return mProjection.Get().Determinant() * mView.Get().Determinant() >= 0;
}

float ARenderCamera::ExtentAtScale(float scale) const {
    // In perspective the extent grows with the target distance: distance 10 at scale 2 gives 2 *
    // 10 / 2 = 10. An orthographic scale of 0.5 gives 4 at any distance.
    return scale == 0 ? 0 : std::abs(2 * (IsPerspective() ? mTargetDistance : 1) / scale);
}

float ARenderCamera::AngleAtScale(float scale) const {
    // In radians: scale 1 gives 2 * atan(1), about 1.571, a right angle.
    return scale == 0 || !IsPerspective() ? 0 : std::abs(2 * std::atan(1 / scale));
}

float ARenderCamera::AspectRatio() const {
    const ADevMatrix& projection = mProjection.Get();
    // Width over height: M11 = 1 and M22 = 2 give 2.
    return projection.M11 == 0 ? 0 : std::abs(projection.M22 / projection.M11);
}

float ARenderCamera::NearClip() const {
    return Utilities::TransformHelper::GetNearFarFromProjection(&mProjection.Get()).x;
}

float ARenderCamera::FarClip() const {
    return Utilities::TransformHelper::GetNearFarFromProjection(&mProjection.Get()).y;
}

CameraList::CameraList(int count) : _ArrayList(count) {
    // The list starts with its count at its full capacity instead of empty.
    SetCount(Capacity());
}

} // namespace Vyr::Devices
