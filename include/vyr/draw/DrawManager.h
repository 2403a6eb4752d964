#pragma once

#include "vyr/foundation/Object.h"
#include "vyr/objects/math/Box.h"
#include "vyr/system/Types.h"

namespace Vyr::Devices {

class ADrawContext;
class ARenderTexture;
class AVirtualDevice;
class EffectInstance;
class IIntersectionList;
class IRenderCamera;
class IRenderGeom;
class SelectionContext;

/// The system's one drawing service, `Sys::Drawing()`. Its static callbacks carry every render item to the
/// device and may run on several threads, each with its own context; everything else in it serves one thread
/// at a time.
class VYR_DEVICES_API DrawManager : public NetObjectCountImpl<DrawManager> {
public:
    VYR_COUNTED(DrawManager)

    /// The immediate draws that one command list takes.
    static constexpr unsigned MAX_DRAW_LIMIT = 1024;

    /// @name What immediate drawing supplies for the channels that a client leaves out
    /// @{
    static constexpr vec3<float> defaultPosition{0, 0, 0};
    static constexpr vec3<float> defaultNormal{0, 0, 1};
    static constexpr vec3<float> defaultTangent{0, 1, 0};
    static constexpr vec3<float> defaultBiTangent{1, 0, 0};
    static constexpr vec4<float> defaultColor{0, 0, 0, 0};
    static constexpr vec2<float> defaultUV{0, 0};
    /// @}

    DrawManager();
    DrawManager(const DrawManager&) = delete;
    DrawManager& operator=(const DrawManager&) = delete;
    virtual ~DrawManager();

    /// @name The callbacks of render items
    /// @{
    /// Draws the context's active geometry with its active effect instance; without either, nothing.
    static void StdDraw(ADrawContext& context);
    /// Applies the instance and draws the active geometry, within a pass that the caller has activated.
    static void StdDrawPass(ADrawContext& context, const EffectInstance& instance);
    static void NullDraw(ADrawContext&) {}
    static void NullDrawPass(ADrawContext&, const EffectInstance&) {}

    /// Runs every pass of the instance's effect over the geometry.
    static void DrawEffectPasses(ADrawContext& context, const EffectInstance& instance,
                                 IRenderGeom* geometry);
    /// @}

    /// @name Settings of immediate drawing
    /// @{
    /// Whether consolidated draws must reach the device in the order in which they were made.
    bool PreserveDrawOrder() const { return mPreserveDrawOrder; }
    void PreserveDrawOrder(bool preserve) { ChangeSetting(mPreserveDrawOrder, preserve); }
    /// Whether small draws are gathered and drawn together.
    bool EnableConsolidation() const { return mEnableConsolidation; }
    void EnableConsolidation(bool enable) { ChangeSetting(mEnableConsolidation, enable); }
    /// Whether gathered positions are moved into the world, so that draws with different matrices can join.
    bool WorldTransform() const { return mWorldTransform; }
    void WorldTransform(bool transform) { ChangeSetting(mWorldTransform, transform); }
    bool UseDrawContextSpace() const { return mUseDrawContextSpace; }
    void UseDrawContextSpace(bool use) { mUseDrawContextSpace = use; }
    /// @}

    /// @name Picking a client's own arrays
    /// Each tests against the context's selection region, under the context's world matrix and at the query's
    /// level, and answers whether anything is hit. Hits carry `hitID`. At item level the list may be null.
    /// `ESelectionHint::NearestOnly` needs a point region. Several threads may test, each with its own
    /// context.
    /// @{
    bool HitTestIndexedPrimitive(ADrawContext& context, const SelectionContext& selection,
                                 EPrimitiveType type, const vec3<float>* vertices, int count,
                                 const void* indices, int indexCount, bool indices16, void* hitID,
                                 IIntersectionList* hits);
    bool HitTestPrimitive(ADrawContext& context, const SelectionContext& selection, EPrimitiveType type,
                          const vec3<float>* vertices, int count, void* hitID, IIntersectionList* hits);
    /// Fewer than two indices count as none.
    bool HitTestLineList(ADrawContext& context, const SelectionContext& selection,
                         const vec3<float>* vertices, int count, void* hitID, IIntersectionList* hits,
                         const void* indices = nullptr, int indexCount = 0, bool indices16 = false);
    bool HitTestLineStrip(ADrawContext& context, const SelectionContext& selection,
                          const vec3<float>* vertices, int count, void* hitID, IIntersectionList* hits,
                          const void* indices = nullptr, int indexCount = 0, bool indices16 = false);
    bool HitTestLine(ADrawContext& context, const SelectionContext& selection, const vec3<float>& from,
                     const vec3<float>& to, void* hitID, IIntersectionList* hits);
    /// At item level only. A box that is not solid is its twelve edges.
    bool HitTestBox(ADrawContext& context, const SelectionContext& selection, const SBox3& box, bool solid,
                    void* hitID, IIntersectionList* hits);
    /// At item level only, for a screen-space region; `position` is the pixel of the top left corner. It
    /// borrows the region's matrix, so no other thread may use the region meanwhile.
    bool HitTestBitmap(ADrawContext& context, const SelectionContext& selection, vec2<float> position,
                       ARenderTexture* bitmap, void* hitID, IIntersectionList* hits);

    /// From window pixels to normalised device coordinates; the origin for a window without width.
    static vec2<float> ConvertToNDC(vec2<float> point, vec2<float> windowSize);
    /// @}

    /// @name What a host keeps here
    /// The camera and the matrices are held, and null at first. The world matrix follows immediate draws.
    /// @{
    IRenderCamera* GetCamera() const { return mCamera; }
    void SetCamera(IRenderCamera* camera);
    SharedMatrix* WorldMatrix() const { return mWorldMatrix; }
    void WorldMatrix(SharedMatrix* world);
    SharedMatrix* ViewMatrix() const { return mViewMatrix; }
    void ViewMatrix(SharedMatrix* view);
    SharedMatrix* ProjectionMatrix() const { return mProjectionMatrix; }
    void ProjectionMatrix(SharedMatrix* projection);

    /// The viewport becomes (a.y, a.x, b.y, b.x), in that order, and the depth range (a.z, b.z).
    void SetScreenSpace(const vec3<float>& a, const vec3<float>& b, bool clipping);
    const _Box2& Viewport() const { return mViewport; }
    const vec2<float>& DepthRange() const { return mDepthRange; }
    bool Clipping() const { return mClipping; }
    /// @}

    /// These two do nothing; targets are cleared by `AVirtualDevice::ClearTargets`.
    void Clear(EClearFlags, const vec4<float>& /*color*/, float /*depth*/, int /*stencil*/) {}
    void Clear(vec2<int> /*from*/, vec2<int> /*to*/, EClearFlags, const vec4<float>& /*color*/,
               float /*depth*/, int /*stencil*/) {}

private:
    void ChangeSetting(bool& setting, bool value);

    AutoPtr<IRenderCamera, Atomic> mCamera;
    AutoPtr<SharedMatrix, Atomic> mWorldMatrix;
    AutoPtr<SharedMatrix, Atomic> mViewMatrix;
    AutoPtr<SharedMatrix, Atomic> mProjectionMatrix;
    _Box2 mViewport{0, 0, 0, 0};
    vec2<float> mDepthRange;
    bool mClipping = false;

    bool mPreserveDrawOrder = false;
    bool mEnableConsolidation = false;
    bool mUseDrawContextSpace = false;
    bool mWorldTransform = true;
    /// What was gathered under the old settings must be drawn before the next immediate draw.
    bool mSettingsChanged = false;
};

} // namespace Vyr::Devices
