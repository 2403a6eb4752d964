/*
 * Keeps the state that drawing is set up with: camera, transforms, viewport, depth range and
 * clipping, beside fixed matrices for screen space built once at construction. The setters just
 * store what they are given, and ChangeSetting alone also records that something changed.
 */
#include "vyr/draw/DrawManager.h"

#include "draw/immediate/ImmediateDrawing.h"
#include "foundation/NewOrNull.h"
#include "vyr/draw/RenderCamera.h"

namespace Vyr::Devices {

DrawManager::DrawManager()
    : mImmediate(MakeUnique<ImmediateDrawing>(*this)),
      mScreenViewMatrix(new SharedMatrix(ADevMatrix::LookAtMatrix({0, 0, -1}, {0, 0, 0}, {0, 1, 0}))),
      mScreenProjMatrix(
          new SharedMatrix(ADevMatrix::ComputeOrthoProjection(1, 1, 0, 2, /*leftHanded=*/true))) {}

DrawManager::~DrawManager() = default;

void DrawManager::ChangeSetting(bool& setting, bool value) {
    // Accumulates, so a later call that changes nothing cannot erase an earlier change; the
    // comparison must precede the assignment.
    mSettingsChanged |= setting != value;
    setting = value;
}

void DrawManager::SetCamera(IRenderCamera* camera) {
    mCamera = camera;
}

void DrawManager::WorldMatrix(SharedMatrix* world) {
    mWorldMatrix = world;
}

void DrawManager::ViewMatrix(SharedMatrix* view) {
    mViewMatrix = view;
}

void DrawManager::ProjectionMatrix(SharedMatrix* projection) {
    mProjectionMatrix = projection;
}

void DrawManager::SetScreenSpace(const vec3<float>& a, const vec3<float>& b, bool clipping) {
    mClipping = clipping;
    mViewport = _Box2(a.y, a.x, b.y, b.x);
    mDepthRange = {a.z, b.z};
}

} // namespace Vyr::Devices
