#pragma once

#include "vyr/effects/EffectDrawContext.h"
#include "vyr/foundation/DelegateSet.h"
#include "vyr/foundation/Object.h"
#include "vyr/objects/Attachable.h"
#include "vyr/objects/Threads.h"
#include "vyr/objects/math/Box.h"
#include "vyr/objects/math/DevMatrix.h"
#include "vyr/objects/math/Plane.h"
#include "vyr/states/StateTypes.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

namespace Vyr::Objects {

/// Which of a scene's items a traversal draws. The layer above interprets it.
enum class ESceneFilter : int { None = 0, Opaque = 1, Transparent = 2, All = 3 };

} // namespace Vyr::Objects

namespace Vyr::Devices {

/// The bits from that of `first` to that of `last` in a mask of validity bits numbered by an enumeration.
template <class Enum>
constexpr std::int64_t BitRange(Enum first, Enum last) {
    return (std::int64_t{2} << static_cast<int>(last)) - (std::int64_t{1} << static_cast<int>(first));
}
template <class Enum>
constexpr std::int64_t BitRange(Enum only) {
    return BitRange(only, only);
}

class ADrawContext;
class AVirtualDevice;
class EffectInstance;
class GraphicScheme;
class IRenderGeom;
class IRenderItem;
class ISelectionRegion;
class ItemMatrices;
class ShaderStageSet;
class TextureInstance;

using Objects::ESceneFilter;

/// Draws the context's active item.
using DrawMethod = void (*)(ADrawContext& context);

/// Draws the context's active item within a pass that the caller has activated.
using DrawPassMethod = void (*)(ADrawContext& context, const EffectInstance& instance);

/// Everything that one draw needs: the device, the item being drawn, the camera's matrices, the clipping
/// planes and the drawing properties. Whatever follows from those is computed on demand and kept until they
/// change, so a getter that is `const` may still fill a cache.
///
/// A context belongs to the thread that draws with it; give each further thread a copy. Only what derives
/// from view and projection alone may be asked for on several threads at once.
class VYR_DEVICES_API ADrawContext : public ARefCounted,
                                     public AAttachable,
                                     public IClone,
                                     public IEffectDrawContext,
                                     public NetObjectCountImpl<ADrawContext> {
public:
    VYR_COUNTED_OBJECT(ADrawContext)

    /// Maps a geometry's level of detail to the factor that the device tessellates with.
    using LODMapping = float (*)(float geometryLOD);

    /// The device may be null. Its clip-space conventions and its threading are read here, once.
    explicit ADrawContext(AVirtualDevice* device);

    /// A copy has clones of the schemes and the stage set, and neither the callbacks nor the voxelize
    /// instance. Copied from a per-thread device, it draws on the calling thread's own.
    ADrawContext(const ADrawContext& other);
    ADrawContext& operator=(const ADrawContext& other);
    ~ADrawContext() override;
    ADrawContext* Clone() const override;

    /// @name Device
    /// @{
    bool HasVirtualDevice() const final { return mDevice != nullptr; }
    /// Needs `HasVirtualDevice`.
    AVirtualDevice& VirtualDevice() const final { return *mDevice.Get(); }
    void VirtualDevice(AVirtualDevice* device);
    int FrameStamp() const final;

    /// In pixels from the top left, cut to the target. These three report an error and answer (0, 0) when
    /// the device, its viewport or its target is missing.
    vec2<int> ViewportOrigin() const;
    vec2<int> ViewportSize() const;
    vec2<int> TargetSize() const final;
    /// @}

    /// @name The active item
    /// Geometry, effect instance, draw method and world matrix are the item's. One that is set directly lasts
    /// until the next item; an override lasts until it is cleared.
    /// @{
    IRenderItem* ActiveItem() const { return mActiveItem; }
    void ActiveItem(IRenderItem* item);
    void ResetActiveItem();

    IRenderGeom* ActiveGeometry() const final;
    void ActiveGeometry(IRenderGeom* geometry);
    void ResetActiveGeometry();

    /// Neither the active nor the overriding instance is held.
    const EffectInstance* ActiveEffectInstance() const final;
    void ActiveEffectInstance(const EffectInstance* instance);
    const EffectInstance* OverrideEffectInstance() const { return mOverrideEffectInstance; }
    void OverrideEffectInstance(const EffectInstance* instance);

    DrawMethod ActiveDrawMethod() const;
    void ActiveDrawMethod(DrawMethod method);
    DrawMethod OverrideDrawMethod() const { return mOverrideDrawMethod; }
    void OverrideDrawMethod(DrawMethod method);

    /// What stands in for a material while the scene is voxelized; it is held.
    EffectInstance* VoxelizeEffectInstance() const { return mVoxelizeEffectInstance; }
    void VoxelizeEffectInstance(EffectInstance* instance);

    /// Whether the active geometry's colours are packed into one word; the setter gives the answer for draws
    /// without a geometry.
    bool VertexColorDWORD() const final;
    void VertexColorDWORD(bool packed) { mProperties.vertexColorDWORD = packed; }
    /// @}

    /// @name Setting the matrices
    /// A shared matrix is held and never written; null is the identity. A double-precision view is given in
    /// world coordinates, its single-precision form in those of `locale`.
    /// @{
    void WorldMatrix(SharedMatrix* world);
    /// A copy of `world` that is flattened to the depth `offset.z` and moved by the offset's x and y.
    void SetWorldMatrixWithOffset(const ADevMatrix* world, const vec3<float>& offset);

    void ViewMatrix(SharedMatrix* view) { ViewLocaleMatrix(view, nullptr, nullptr); }
    /// The strategy, which may be null, picks the view's locale.
    void ViewMatrix(const mat4<double>& view, ALocaleStrategy* strategy);
    void ViewLocaleMatrix(SharedMatrix* view, ALocale* locale, const mat4<double>* viewDouble);

    void ProjMatrix(SharedMatrix* projection, const mat4<double>* projectionDouble = nullptr);
    void ProjMatrix(const mat4<double>& projection);

    /// Whether they have been set.
    bool HasViewMatrix() const { return IsValid(Bit(ECached::ViewLocale)); }
    bool HasProjMatrix() const { return IsValid(Bit(ECached::Proj)); }

    /// The locale that world matrices lead into; null is the world's own origin.
    ALocale* WorldLocale() const final { return mWorldLocale; }
    void WorldLocale(ALocale* locale);
    /// @}

    /// @name Matrices
    /// Never null, and the context's: read one before the next change. An adjoint is the transposed inverse.
    /// A view or projection that was never set is reported at every request and stands as the identity.
    /// @{
    SharedMatrix* WorldMatrix() const final { return Matrix(ECached::World); }
    SharedMatrix* WorldTranspose() const final { return Matrix(ECached::WorldTranspose); }
    SharedMatrix* WorldInverse() const final { return Matrix(ECached::WorldInverse); }
    SharedMatrix* WorldAdjoint() const final { return Matrix(ECached::WorldAdjoint); }
    /// The adjoint as normals take it: a world whose last column is (0, 0, 0, 1) inverts through its 3x3
    /// block in double precision, any other gives `WorldAdjoint`.
    SharedMatrix* WorldNormalMatrix() const final { return Matrix(ECached::WorldNormal); }

    /// These take points of the world locale.
    SharedMatrix* ViewMatrix() const final { return Matrix(ECached::View); }
    SharedMatrix* ViewTranspose() const final { return Matrix(ECached::ViewTranspose); }
    SharedMatrix* ViewInverse() const final { return Matrix(ECached::ViewInverse); }
    SharedMatrix* ViewAdjoint() const final { return Matrix(ECached::ViewAdjoint); }

    SharedMatrix* ProjMatrix() const final { return Matrix(ECached::Proj); }
    SharedMatrix* ProjTranspose() const { return Matrix(ECached::ProjTranspose); }
    SharedMatrix* ProjInverse() const { return Matrix(ECached::ProjInverse); }
    SharedMatrix* ProjAdjoint() const { return Matrix(ECached::ProjAdjoint); }

    SharedMatrix* ViewProjMatrix() const { return Matrix(ECached::ViewProj); }
    SharedMatrix* ViewProjTranspose() const { return Matrix(ECached::ViewProjTranspose); }
    SharedMatrix* ViewProjInverse() const { return Matrix(ECached::ViewProjInverse); }
    SharedMatrix* ViewProjAdjoint() const { return Matrix(ECached::ViewProjAdjoint); }

    SharedMatrix* WorldViewMatrix() const final { return Matrix(ECached::WorldView); }
    SharedMatrix* WorldViewTranspose() const final { return Matrix(ECached::WorldViewTranspose); }
    SharedMatrix* WorldViewInverse() const final { return Matrix(ECached::WorldViewInverse); }
    SharedMatrix* WorldViewAdjoint() const final { return Matrix(ECached::WorldViewAdjoint); }

    SharedMatrix* WorldViewProjMatrix() const { return Matrix(ECached::WorldViewProj); }
    SharedMatrix* WorldViewProjTranspose() const { return Matrix(ECached::WorldViewProjTranspose); }
    SharedMatrix* WorldViewProjInverse() const { return Matrix(ECached::WorldViewProjInverse); }
    SharedMatrix* WorldViewProjAdjoint() const { return Matrix(ECached::WorldViewProjAdjoint); }

    /// The active item's texture matrix T, the adjoint of T, and the transpose of WorldInverse x T; all are
    /// the identity when there is no T.
    SharedMatrix* TextureMatrix() const final;
    SharedMatrix* TextureMatrixAdjoint() const final { return Matrix(ECached::TextureAdjoint); }
    SharedMatrix* TextureInverseWorldAdjoint() const final {
        return Matrix(ECached::TextureInverseWorldAdjoint);
    }
    /// @}

    /// @name Matrices for shaders
    /// The projection in the device's own clip space: shifted by half a pixel, or with depth from -w to w.
    /// On a device that needs neither these are the plain matrices themselves.
    /// @{
    SharedMatrix* DeviceDependentProjMatrix() const final { return Matrix(ECached::DeviceProj); }
    SharedMatrix* DeviceDependentProjTranspose() const final { return ForDevice(ECached::ProjTranspose); }
    SharedMatrix* DeviceDependentProjInverse() const final { return ForDevice(ECached::ProjInverse); }
    SharedMatrix* DeviceDependentProjAdjoint() const final { return ForDevice(ECached::ProjAdjoint); }

    SharedMatrix* DeviceDependentViewProjMatrix() const final { return ForDevice(ECached::ViewProj); }
    SharedMatrix* DeviceDependentViewProjTranspose() const final {
        return ForDevice(ECached::ViewProjTranspose);
    }
    SharedMatrix* DeviceDependentViewProjInverse() const final { return ForDevice(ECached::ViewProjInverse); }
    SharedMatrix* DeviceDependentViewProjAdjoint() const final { return ForDevice(ECached::ViewProjAdjoint); }

    SharedMatrix* DeviceDependentWorldViewProjMatrix() const final {
        return ForDevice(ECached::WorldViewProj);
    }
    SharedMatrix* DeviceDependentWorldViewProjTranspose() const final {
        return ForDevice(ECached::WorldViewProjTranspose);
    }
    SharedMatrix* DeviceDependentWorldViewProjInverse() const final {
        return ForDevice(ECached::WorldViewProjInverse);
    }
    SharedMatrix* DeviceDependentWorldViewProjAdjoint() const final {
        return ForDevice(ECached::WorldViewProjAdjoint);
    }
    /// @}

    /// @name The view in its own locale
    /// @{
    ALocale* ViewLocale() const;
    SharedMatrix* ViewLocaleMatrix() const { return Matrix(ECached::ViewLocale); }
    SharedMatrix* ViewLocaleProjMatrix() const { return Matrix(ECached::ViewLocaleProj); }
    /// View x projection for points of any locale, and its inverse; computed at each call.
    void ViewLocaleProjMatrix(ADevMatrix& result, const ALocale* locale) const;
    void ViewLocaleProjInverse(ADevMatrix& result, const ALocale* locale) const;
    /// @}

    /// @name The viewer
    /// The position is in the world locale; the axes have unit length.
    /// @{
    const vec3<float>& ViewPosition() const final;
    const vec3<float>& ViewDirection() const final;
    const vec3<float>& ViewUp() const;
    const vec3<float>& ViewRight() const;
    /// Whether the projection looks along -z.
    bool ProjZFlip() const;

    /// Where shaders take the eye to be in place of `ViewPosition`; null for none. The setter copies.
    const vec3<float>* CameraPosition() const final { return mCameraPosition ? &*mCameraPosition : nullptr; }
    void CameraPosition(const vec3<float>* position);
    /// @}

    /// @name The view volume and the screen
    /// All of these use the plain projection, with depth from 0 to w, on every device.
    /// @{
    static constexpr int VIEW_PLANE_COUNT = 6;

    /// Near, left, right, bottom, top and far, in the view's locale, with unit normals that point inwards.
    /// They bound the scissor rectangle while the scissor test is on.
    XPlaneSet<float>* ViewPlanes() const;
    /// For each view plane, the number of the box corner that lies farthest along its normal.
    const int* ViewPlaneFarthestCorners() const;
    /// In the world locale.
    const SBox3& FrustumBox() const;

    /// The ray starts on the near plane; its direction has unit length.
    virtual void ScreenPointToWorldRay(vec3<float>& origin, vec3<float>& direction, int x, int y) const;
    /// Answers whether the pixel lies inside the viewport.
    virtual bool WorldPointToScreenPoint(const vec3<float>& point, vec2<float>& pixel) const;
    /// The pixels that a width covers, measured along the x and y axes from the world's origin.
    virtual float WidthToScreen(float width) const;
    /// @}

    /// @name Clipping planes
    /// They are given in world coordinates and held. The getters answer null when there are none.
    /// @{
    APlaneSetBase* ClippingPlanes() const final { return mClippingPlanes; }
    void ClippingPlanes(APlaneSetBase* planes);
    /// Sets the combination of `planes`, which may be null, and those in force.
    void AddClippingPlanes(APlaneSetBase* planes);
    XPlaneSet<float>* ClippingPlanesSingle() const;
    XPlaneSet<double>* ClippingPlanesDouble() const;
    XPlaneSet<float>* ClippingPlanesInWorldLocale() const final;
    /// @}

    /// @name Lights and shader stages
    /// The setters hold what they are given.
    /// @{
    /// The local scheme when there is one, else the global one.
    const IEffectScheme& EffectScheme() const final;
    GraphicScheme& ActiveGraphicScheme() const {
        return mLocalScheme ? *mLocalScheme.Get() : *GlobalGraphicScheme();
    }
    /// Never null: an empty scheme is made on demand.
    GraphicScheme* GlobalGraphicScheme() const;
    void GlobalGraphicScheme(GraphicScheme* scheme);
    GraphicScheme* LocalGraphicScheme() const { return mLocalScheme; }
    void LocalGraphicScheme(GraphicScheme* scheme);
    ShaderStageSet* LocalShaderStageSet() const { return mLocalStageSet; }
    void LocalShaderStageSet(ShaderStageSet* stages);

    /// The process's scheme without lights, made on demand.
    static GraphicScheme& EmptyGraphicScheme();
    static void ClearEmptyGraphicScheme();
    /// @}

    /// @name The host's callbacks
    /// `BeginFrame` and `EndFrame` only run their sets; the two scene sets are the host's to run.
    /// @{
    virtual void BeginFrame(void* frameData);
    virtual void EndFrame(void* frameData);
    FrameCBSet& BeginFrameCB() { return mBeginFrameCB; }
    FrameCBSet& BeginSceneCB() { return mBeginSceneCB; }
    FrameCBSet& EndSceneCB() { return mEndSceneCB; }
    FrameCBSet& EndFrameCB() { return mEndFrameCB; }
    /// @}

    /// @name Levels of detail
    /// @{
    int ActiveGeomLOD() const { return mProperties.geomLOD; }
    void ActiveGeomLOD(int lod) { mProperties.geomLOD = lod; }
    int ActiveTextureLOD() const final { return mProperties.textureLOD; }
    void ActiveTextureLOD(int lod) { mProperties.textureLOD = lod; }
    int ActiveShaderLOD() const final { return mProperties.shaderLOD; }
    void ActiveShaderLOD(int lod) { mProperties.shaderLOD = lod; }

    /// `ActiveGeomLOD` through `LODforDeviceCB`; never negative.
    float ActiveGeomLODForDevice() const final;
    LODMapping LODforDeviceCB() const { return mProperties.lodMapping; }
    /// Null is ignored.
    void LODforDeviceCB(LODMapping mapping);
    static float DefaultLODforDeviceCB(float geometryLOD);

    float InverseUnitExtent() const { return mProperties.inverseUnitExtent; }
    void InverseUnitExtent(float extent) { mProperties.inverseUnitExtent = extent; }
    float MaximumPixels() const { return mProperties.maximumPixels; }
    void MaximumPixels(float pixels) { mProperties.maximumPixels = pixels; }
    /// @}

    /// @name What shaders read
    /// @{
    const vec4<float>& BackgroundColor() const final { return mProperties.backgroundColor; }
    void BackgroundColor(const vec4<float>& color) { mProperties.backgroundColor = color; }
    const vec4<float>& ExtraColorAndAlpha() const final { return mProperties.extraColorAndAlpha; }
    /// Ignored when a channel is negative or the alpha exceeds 1.
    void ExtraColorAndAlpha(const vec4<float>& color);
    bool ExtraOverrideAlpha() const final { return mProperties.extraOverrideAlpha; }
    void ExtraOverrideAlpha(bool on) { mProperties.extraOverrideAlpha = on; }
    float UnlitScale() const final { return mProperties.unlitScale; }
    void UnlitScale(float scale) { mProperties.unlitScale = scale; }

    bool AlphaTestEnabled() const final { return mProperties.alphaTestEnabled; }
    void AlphaTestEnabled(bool on) { mProperties.alphaTestEnabled = on; }
    ECompare AlphaTestFunction() const final { return mProperties.alphaTestFunction; }
    void AlphaTestFunction(ECompare function) { mProperties.alphaTestFunction = function; }
    float AlphaTestReference() const final { return mProperties.alphaTestReference; }
    /// Ignored outside 0 to 1.
    void AlphaTestReference(float reference);

    bool IsLeftHanded() const final { return mProperties.isLeftHanded; }
    void IsLeftHanded(bool leftHanded) { mProperties.isLeftHanded = leftHanded; }
    bool LocalViewerEnabled() const final { return mProperties.localViewerEnabled; }
    void LocalViewerEnabled(bool on) { mProperties.localViewerEnabled = on; }
    bool FlipBackFacingNormals() const final { return mProperties.flipBackFacingNormals; }
    void FlipBackFacingNormals(bool on) { mProperties.flipBackFacingNormals = on; }
    bool TranslucencyEnabled() const final { return mProperties.translucencyEnabled; }
    void TranslucencyEnabled(bool on) { mProperties.translucencyEnabled = on; }
    bool TransparentPass() const final { return mProperties.transparentPass; }
    void TransparentPass(bool on) { mProperties.transparentPass = on; }

    float DrawOrderZ() const final { return mProperties.drawOrderZ; }
    void DrawOrderZ(float depth) { mProperties.drawOrderZ = depth; }
    /// Each step brings a draw 2^-20 of the depth range nearer.
    int DepthPriority() const final { return mProperties.depthPriority; }
    void DepthPriority(int priority) { mProperties.depthPriority = priority; }
    /// In pixels.
    float LineWeight() const final { return mProperties.lineWeight; }
    void LineWeight(float weight) { mProperties.lineWeight = weight; }
    vec2<float> TileScale() const final { return mProperties.tileScale; }
    void TileScale(const vec2<float>& scale) { mProperties.tileScale = scale; }
    vec2<float> TileOffset() const final { return mProperties.tileOffset; }
    void TileOffset(const vec2<float>& offset) { mProperties.tileOffset = offset; }
    double AnimationTime() const final { return mProperties.animationTime; }
    void AnimationTime(double seconds) { mProperties.animationTime = seconds; }
    double ContinuousTime() const { return mProperties.continuousTime; }
    void ContinuousTime(double seconds) { mProperties.continuousTime = seconds; }

    /// Both textures are held.
    TextureInstance* DepthTexture() const final { return mDepthTexture; }
    void DepthTexture(TextureInstance* texture);
    TextureInstance* ThicknessMap() const final { return mThicknessMap; }
    void ThicknessMap(TextureInstance* texture);
    /// @}

    /// @name What the scene's traversal keeps here
    /// @{
    const SBox3& SceneBox() const { return mProperties.sceneBox; }
    void SceneBox(const SBox3& box) { mProperties.sceneBox = box; }
    ESceneFilter SceneFilter() const { return mProperties.sceneFilter; }
    void SceneFilter(ESceneFilter filter) { mProperties.sceneFilter = filter; }
    /// Not held.
    ISelectionRegion* SelectionRegion() const { return mProperties.selectionRegion; }
    void SelectionRegion(ISelectionRegion* region) { mProperties.selectionRegion = region; }
    bool IsAborted() const { return mProperties.isAborted; }
    void IsAborted(bool aborted) { mProperties.isAborted = aborted; }
    bool IsRendering() const { return mProperties.isRendering; }
    void IsRendering(bool rendering) { mProperties.isRendering = rendering; }
    bool IsTraversing() const { return mIsTraversing; }
    void IsTraversing(bool traversing) { mIsTraversing = traversing; }

    /// Whether other threads are drawing the same scene.
    bool MultiThread() const final { return mProperties.multiThread; }
    void MultiThread(bool on) { mProperties.multiThread = on; }
    /// Whether a draw may go without locks: no other thread can draw on this device, and none is said to.
    bool ThreadSafe() const { return mProperties.threadSafe && !mProperties.multiThread; }
    void ThreadSafe(bool safe) { mProperties.threadSafe = safe; }

    /// A switch that hosts and back-ends share; the library does not read it.
    static bool& EffectsCanSetUAVs();
    /// @}

protected:
    /// The cached values; each one's number is its bit in a validity mask. A matrix is followed by its
    /// transpose, its inverse and its adjoint. The bits of `Proj` and `ViewLocale` say that they were set.
    // clang-format off
    enum class ECached : int {
        ActiveItem = 0, ActiveEffectInstance, ActiveGeometry,
        ActiveDrawMethod = 4,
        FrustumBox = 8,
        World, WorldTranspose, WorldInverse, WorldAdjoint,
        ViewPosition, ViewDirection, ViewUp, ViewRight,
        View, ViewTranspose, ViewInverse, ViewAdjoint,
        Proj, ProjTranspose, ProjInverse, ProjAdjoint,
        ViewProj, ViewProjTranspose, ViewProjInverse, ViewProjAdjoint,
        WorldView, WorldViewTranspose, WorldViewInverse, WorldViewAdjoint,
        WorldViewProj, WorldViewProjTranspose, WorldViewProjInverse, WorldViewProjAdjoint,
        ViewPlanes,
        DeviceProj, DeviceProjTranspose, DeviceProjInverse, DeviceProjAdjoint,
        DeviceViewProj, DeviceViewProjTranspose, DeviceViewProjInverse, DeviceViewProjAdjoint,
        DeviceWorldViewProj, DeviceWorldViewProjTranspose, DeviceWorldViewProjInverse, DeviceWorldViewProjAdjoint,
        ViewLocale, ViewLocaleProj,
        TextureAdjoint, TextureInverseWorldAdjoint,
        WorldNormal,
        Count
    };
    // clang-format on

    static constexpr std::int64_t Bit(ECached value) { return std::int64_t{1} << static_cast<int>(value); }
    static constexpr std::int64_t Bits(ECached first, ECached last) { return BitRange(first, last); }

    /// What derives from the world, and with the active item's other values what derives from the item. Only
    /// the drawing thread reads or changes these, so their bits need no atomic read-modify-write.
    static constexpr std::int64_t kWorldBits =
        BitRange(ECached::World, ECached::WorldAdjoint) |
        BitRange(ECached::WorldView, ECached::WorldViewProjAdjoint) |
        BitRange(ECached::DeviceWorldViewProj, ECached::DeviceWorldViewProjAdjoint) |
        BitRange(ECached::TextureInverseWorldAdjoint) | BitRange(ECached::WorldNormal);
    static constexpr std::int64_t kItemBits = BitRange(ECached::ActiveItem, ECached::ActiveDrawMethod) |
                                              BitRange(ECached::TextureAdjoint) | kWorldBits;

    /// Whether every bit of the mask is set.
    bool IsValid(std::int64_t mask) const {
        std::int64_t valid = 0;
        if ((mask & kItemBits) != 0) {
            valid |= mItemBits.load(std::memory_order_relaxed) & kItemBits;
        }
        if ((mask & ~kItemBits) != 0) {
            valid |= mValidBits.load(std::memory_order_acquire) & ~kItemBits;
        }
        return (valid & mask) == mask;
    }
    void Validate(std::int64_t mask) const {
        if ((mask & kItemBits) != 0) {
            mItemBits.store(mItemBits.load(std::memory_order_relaxed) | (mask & kItemBits),
                            std::memory_order_relaxed);
        }
        if ((mask & ~kItemBits) != 0) {
            mValidBits.fetch_or(mask & ~kItemBits, std::memory_order_release);
        }
    }
    /// Takes -1, or the bit of one value that can be set, and clears it with everything that depends on it.
    /// Any other mask is cleared as it stands, with a warning.
    void Invalidate(std::int64_t mask);
    void InvalidateAll() {
        mValidBits.store(0, std::memory_order_relaxed);
        mItemBits.store(0, std::memory_order_relaxed);
        NewEpoch();
    }
    /// Does nothing: matrices are made on demand.
    void InitializeMatrices() {}

private:
    struct Dependents;
    enum class EProjectionAdjustment { None, HalfPixel, DepthRange };

    template <class T>
    using Held = AutoPtr<T, Atomic>;

    /// The values that nothing derives from and that a copy takes as they are.
    struct Properties {
        vec4<float> backgroundColor{0, 0, 0, 1};
        vec4<float> extraColorAndAlpha{1, 1, 1, 1};
        vec2<float> tileScale{1, 1};
        vec2<float> tileOffset;
        SBox3 sceneBox;
        double animationTime = 0;
        double continuousTime = 0;
        LODMapping lodMapping = DefaultLODforDeviceCB;
        ISelectionRegion* selectionRegion = nullptr;
        float unlitScale = 1;
        float inverseUnitExtent = 0;
        float maximumPixels = 0;
        float alphaTestReference = 0;
        float drawOrderZ = 0;
        float lineWeight = 1;
        int geomLOD = 0;
        int textureLOD = 0;
        int shaderLOD = 0;
        int depthPriority = 0;
        ECompare alphaTestFunction = ECompare::Always;
        ESceneFilter sceneFilter = ESceneFilter::All;
        bool isLeftHanded = true;
        bool extraOverrideAlpha = false;
        bool alphaTestEnabled = false;
        bool localViewerEnabled = false;
        bool flipBackFacingNormals = false;
        bool vertexColorDWORD = false;
        bool translucencyEnabled = false;
        bool transparentPass = false;
        bool isAborted = false;
        bool isRendering = false;
        bool multiThread = false;
        bool threadSafe = false;
    };

    static constexpr ECached DeviceFormOf(ECached plain) {
        const bool hasWorld = plain >= ECached::WorldViewProj;
        const ECached firstPlain = hasWorld ? ECached::WorldViewProj : ECached::Proj;
        const ECached firstDevice = hasWorld ? ECached::DeviceWorldViewProj : ECached::DeviceProj;
        return static_cast<ECached>(ToBits(firstDevice) + ToBits(plain) - ToBits(firstPlain));
    }

    AutoPtr<SharedMatrix>& Slot(ECached matrix) const { return mMatrices[static_cast<std::size_t>(matrix)]; }
    SharedMatrix* Matrix(ECached matrix) const {
        return IsValid(Bit(matrix)) ? Slot(matrix).Get() : Derive(matrix);
    }
    SharedMatrix* ForDevice(ECached plain) const {
        return Matrix(mDeviceDependentProj ? DeviceFormOf(plain) : plain);
    }

    // DrawContextMatrices.cpp
    void CopyMatrices(const ADrawContext& other);
    SharedMatrix* Derive(ECached matrix) const;
    template <class Compute>
    SharedMatrix* Store(ECached matrix, Compute compute) const;
    SharedMatrix* Product(ECached result, ECached first, ECached second) const;
    SharedMatrix* DeriveForm(ECached matrix) const;
    SharedMatrix* DeriveWorld() const;
    SharedMatrix* DeriveView() const;
    SharedMatrix* DeriveViewProj(ECached result, ECached view, const ALocale* locale) const;
    SharedMatrix* DeriveDeviceProj() const;
    SharedMatrix* DeriveDeviceViewProj() const;
    SharedMatrix* DeriveTextureAdjoint(ECached result) const;
    SharedMatrix* DeriveWorldNormal() const;
    /// The active item's kept matrices, made to stand for the present world and epoch; null when there are
    /// none or another context is writing them.
    ItemMatrices* KeptMatrices() const;
    std::optional<std::uint32_t> RenewKept(ItemMatrices& kept, std::uint32_t version,
                                           const ADevMatrix& world) const;
    static void MakeSlot(AutoPtr<SharedMatrix>& slot);
    /// Validates what they hold; false when there are none or another context wrote them meanwhile.
    bool ApplyKept() const;
    /// Adds a matrix to them, unless another context wrote them since this one read them.
    void Keep(ECached matrix, const ADevMatrix& value) const;
    /// Forgets the active item's kept matrices, so that the next request reads them afresh.
    void ReleaseKept() const { mKept = nullptr; }

    friend class RenderItem;
    /// Makes the item active with what its first requests would read from it: its geometry, its instance
    /// (unless one overrides it), its world, its kept matrices (null for none yet) and its draw method. The
    /// item's standard draw asks for all of them at once after this. Answers the active instance.
    const EffectInstance* ActivateItem(IRenderItem* item, IRenderGeom* geometry,
                                       const EffectInstance* instance, SharedMatrix* world,
                                       ItemMatrices* kept, DrawMethod method);
    /// Called whenever what the item's matrices derive from, other than the world, may have changed.
    void NewEpoch() const;
    SharedMatrix* ReportUnsetView(const wchar_t* message) const;
    SharedMatrix* ReportUnsetProjection() const;
    const vec3<float>& ViewAxis(ECached axis, vec3<float>& cache, int column) const;
    EProjectionAdjustment ProjectionAdjustment() const;
    template <class T>
    mat4<T> AdjustedForDevice(mat4<T> projection) const;

    // DrawContextViewVolume.cpp
    void ComputeViewPlanes() const;
    std::optional<ADevMatrix> ScissorMatrix() const;

    void Clear(std::int64_t mask) const {
        if ((mask & kItemBits) != 0) {
            mItemBits.store(mItemBits.load(std::memory_order_relaxed) & ~mask, std::memory_order_relaxed);
        }
        if ((mask & ~kItemBits) != 0) {
            mValidBits.fetch_and(~mask, std::memory_order_relaxed);
        }
    }
    /// Clears one mask and sets another at once: no other thread sees one change without the other.
    void Revalidate(std::int64_t cleared, std::int64_t set) const;
    /// Marks a value as computed, unless the view or the projection that it needs is missing.
    void ValidateDerived(ECached value) const;
    const _Box2* ReportedViewport() const;

    /// The bits of what other threads may derive too, and those of `kItemBits`.
    mutable std::atomic<std::int64_t> mValidBits = 0;
    mutable std::atomic<std::int64_t> mItemBits = 0;
    /// Names, across all contexts, the present view, projection, locales and device of this one.
    mutable std::uint64_t mEpoch = 0;
    /// The active item's kept matrices as this context read them last: in which epoch and at which version.
    mutable ItemMatrices* mKept = nullptr;
    mutable std::uint64_t mKeptEpoch = 0;
    mutable std::uint32_t mKeptVersion = 0;
    Held<AVirtualDevice> mDevice; ///< First, so that it outlives whatever else is held.
    bool mDeviceDependentProj = false;
    bool mIsTraversing = false;
    Properties mProperties;

    /// Replaced by exchange, so that another thread that asks for them finds the old or the new one; asking
    /// for the geometry may fill it in, and two threads that do so at once still release what each replaced.
    Held<IRenderItem> mActiveItem;
    mutable Held<IRenderGeom> mActiveGeometry;
    mutable const EffectInstance* mActiveEffectInstance = nullptr;
    const EffectInstance* mOverrideEffectInstance = nullptr;
    mutable DrawMethod mActiveDrawMethod = nullptr;
    DrawMethod mOverrideDrawMethod = nullptr;
    Held<EffectInstance> mVoxelizeEffectInstance;

    /// By `ECached`. Only the slots of `World`, `ViewLocale` and `Proj` hold matrices that others may share.
    mutable std::array<AutoPtr<SharedMatrix>, static_cast<std::size_t>(ECached::Count)> mMatrices;
    mutable Threads::SpinMutex mMatrixLock;
    AutoPtr<SharedMatrix> mOffsetWorld;
    ALocale* mWorldLocale = nullptr;
    mutable ALocale* mViewLocale = nullptr;
    mutable std::optional<mat4<double>> mViewLocaleDouble;
    mutable std::optional<mat4<double>> mProjDouble;
    mutable vec3<float> mViewPosition, mViewDirection, mViewUp, mViewRight;
    std::optional<vec3<float>> mCameraPosition;

    AutoPtr<XPlaneSet<float>> mViewPlanes;
    mutable std::array<int, VIEW_PLANE_COUNT> mViewPlaneFarthestCorners = {};
    mutable SBox3 mFrustumBox;

    Held<APlaneSetBase> mClippingPlanes;
    mutable AutoPtr<XPlaneSet<float>> mClippingPlanesSingle;
    mutable AutoPtr<XPlaneSet<double>> mClippingPlanesDouble;
    mutable AutoPtr<XPlaneSet<float>> mClippingPlanesInWorldLocale;
    mutable const ALocale* mClipPlanesLocale = nullptr;
    /// Each item sets the planes anew, so these keep its draw from allocating.
    mutable Objects::PlaneSetRecycler mCombinedPlanes, mConvertedPlanes, mLocalPlanes;

    mutable Held<GraphicScheme> mGlobalScheme;
    Held<GraphicScheme> mLocalScheme;
    Held<ShaderStageSet> mLocalStageSet;
    Held<TextureInstance> mDepthTexture;
    Held<TextureInstance> mThicknessMap;

    FrameCBSet mBeginFrameCB;
    FrameCBSet mBeginSceneCB;
    FrameCBSet mEndSceneCB;
    FrameCBSet mEndFrameCB;
};

} // namespace Vyr::Devices
