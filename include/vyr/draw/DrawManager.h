#pragma once

#include "vyr/foundation/Object.h"
#include "vyr/objects/PrimitiveType.h"
#include "vyr/objects/math/Box.h"
#include "vyr/system/Types.h"

#include <cstdarg>
#include <memory>

namespace Vyr::Devices {

class ADrawContext;
class AIndexBuffer;
class ARenderTexture;
class AVertexBuffer;
class AVertexFormat;
class AVirtualDevice;
class BasicMaterialEffectInstance;
class EffectInstance;
class IIntersectionList;
class IRenderCamera;
class IRenderGeom;
class MarvaneMaterialEffectInstance;
class SelectionContext;
class SimpleDrawManager;
class UberAdvancedMaterialEffectInstance;
struct InputAssembler;
class VoxelizeEffectInstance;

/// The system's one drawing service, `Sys::Drawing()`. Its static callbacks carry every render item to the
/// device and may run on several threads, each with its own context; everything else in it serves one thread
/// at a time.
///
/// Nothing draws consolidated or queued draws by itself: before it ends a scene, changes its camera or binds
/// other targets, the host calls `FlushConsolidated`, and `End` of `Sys::ImmediateDrawHandler`.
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

    /// @name Drawing a client's arrays
    /// The arrays are copied during the call. Nothing is drawn when the instance's `RequiredVertexFormat` has
    /// normals, colours or texture coordinates that are not given, or the latter in another size. `direct`
    /// gathers straight into a dynamic buffer; otherwise buffers in system memory are built first.
    ///
    /// The last arguments give the texture coordinates from set 0 on: an `int` of 1 to 4 components and a
    /// `const float*` for each set (for `DrawLine` one for each end), and then always a 0.
    /// @{
    void DrawPrimitive(ADrawContext& context, EPrimitiveType type, int vertexCount,
                       const vec3<float>* positions, const EffectInstance* instance, bool direct,
                       const vec3<float>* normals, const vec4<float>* colors, ...);
    void DrawIndexedPrimitive(ADrawContext& context, EPrimitiveType type, int vertexCount,
                              const vec3<float>* positions, const EffectInstance* instance, bool direct,
                              const int* indices, int indexCount, const vec3<float>* normals,
                              const vec4<float>* colors, ...);
    void DrawLineList(ADrawContext& context, int vertexCount, const vec3<float>* positions,
                      const EffectInstance* instance, bool direct, const int* indices, int indexCount,
                      const vec3<float>* normals, const vec4<float>* colors, ...);
    void DrawLineStrip(ADrawContext& context, int vertexCount, const vec3<float>* positions,
                       const EffectInstance* instance, bool direct, const int* indices, int indexCount,
                       const vec3<float>* normals, const vec4<float>* colors, ...);
    void DrawLine(ADrawContext& context, const vec3<float>& first, const vec3<float>& second,
                  const EffectInstance* instance, bool direct, const vec3<float>* firstNormal,
                  const vec3<float>* secondNormal, const vec4<float>* firstColor,
                  const vec4<float>* secondColor, ...);
    /// @}

    /// @name Drawing arrays that are set one by one
    /// Set them, call `ImmediateDraw`, and then `CleanInputAssembler`; the draws above replace them too. They
    /// stay the client's, and a null one is ignored. Fields without an array take the defaults.
    /// @{
    void SetIndexBuffer(const unsigned short* indices, int count);
    void SetIndexBuffer(const unsigned int* indices, int count);
    void SetPositionBuffer(const vec3<float>* positions, int count);
    void SetNormalBuffer(const vec3<float>* normals, int count);
    /// 32767 stands for 1.
    void SetNormalBuffer(const Objects::_short3* normals, int count);
    void SetColorBuffer(const vec4<float>* colors, int count);
    void SetColorBuffer(const vec3<float>* colors, int count);
    /// Four bytes for each colour: R, G, B, A if `rgba`, else A, R, G, B.
    void SetColorBuffer(const unsigned char* colors, int count, bool rgba);
    void SetTexcoordBuffer(int set, const float* coordinates, int count);
    void SetTexcoordBuffer(int set, const vec2<float>* coordinates, int count);
    void SetTexcoordBuffer(int set, const vec3<float>* coordinates, int count);
    void SetTangentBuffer(const vec3<float>* tangents, int count);
    void SetBiTangentBuffer(const vec3<float>* bitangents, int count);
    /// Cuts the elements of a line or triangle strip into several strips.
    void SetStripLengthBuffer(const unsigned int* lengths, int count);
    void SetStripLengthBuffer(const unsigned short* lengths, int count);

    /// `records` is 1, or 2 for the two ends of `DrawLine`. A draw that is small enough to be consolidated
    /// leaves `EnableConsolidation` on.
    void ImmediateDraw(ADrawContext& context, EPrimitiveType type, const EffectInstance* instance,
                       int records = 1, bool consolidate = false);
    void CleanInputAssembler();
    static void ClearInputAssembler(InputAssembler& record);
    /// @}

    /// @name Drawing vertices that are laid out already
    /// What exceeds the dynamic buffers is drawn in batches, but an indexed draw whose vertices exceed them
    /// all is dropped. Without an instance, the pass that is active draws.
    /// @{
    /// The indices may be null.
    void ImmediateDraw(ADrawContext& context, AVertexBuffer* vertices, AIndexBuffer* indices,
                       EPrimitiveType type, const EffectInstance* instance);
    /// Interleaved vertices; a null format is the instance's required one. Indices have 2 or 4 bytes each.
    /// Strips are not consolidated, and consolidated draws join only under equal world matrices.
    void ImmediateDraw(ADrawContext& context, EPrimitiveType type, const EffectInstance* instance,
                       const void* vertices, AVertexFormat* format, int vertexBytes,
                       const void* indices = nullptr, int indexBytes = 0, int indexSize = 0,
                       bool consolidate = false);
    /// @}

    /// @name Drawing whole meshes without their own device buffers
    /// These forward to the `SimpleDrawManager`, and like its operations may run on several threads.
    /// @{
    Devices::SimpleDrawManager& SimpleDrawManager();
    bool ImmediateDraw(ADrawContext& context, const EffectInstance* instance, IRenderGeom* geometry,
                       SharedMatrix* world);
    bool EnqueueImmediateDraw(const EffectInstance* instance, IRenderGeom* geometry, SharedMatrix* world);
    /// Needs the device's pool: reserve it first.
    void FlushQueue(ADrawContext& context);
    /// With `ring`, queued meshes are moved into world space and drawn together.
    void ReserveDynamicBufferPool(AVirtualDevice* device, unsigned vertexFloats, unsigned indexCount,
                                  unsigned bufferCount, bool ring);
    void FreeReserveDynamicBufferPool();
    /// @}

    /// @name Things without ends
    /// Each draws the piece that the camera can see. For `float` and `double`.
    /// @{
    template <class T>
    void DrawRay(ADrawContext& context, const Ray<T>& ray, const EffectInstance* instance);
    template <class T>
    void DrawXLine(ADrawContext& context, const XLine<T>& line, const EffectInstance* instance);
    /// The format must have one stream; null is the instance's required one.
    template <class T>
    void DrawXPlane(ADrawContext& context, const XPlane<T>& plane, const EffectInstance* instance,
                    AVertexFormat* format);
    /// @}

    /// @name Screen quads and bitmaps
    /// Pixels count from the top left of the first bound target. `setStates` draws without blending (but for
    /// a bitmap's alpha), culling or depth test, and then restores the states. All leave their own world
    /// matrix in the context.
    /// @{
    /// Covers the target, or a rectangle of it. Leaves identities as view and projection: the host activates
    /// its camera again.
    virtual void DrawScreenQuad(ADrawContext& context, bool textured, const EffectInstance& instance,
                                float depth = 0, bool setStates = true);
    virtual void DrawScreenQuad(ADrawContext& context, bool textured, const EffectInstance& instance,
                                const vec2<int>& origin, const vec2<int>& size, float depth = 0,
                                bool setStates = true, _Box2 textureBox = {0, 0, 1, 1});
    /// The square from -1 to 1 under the context's matrices, with the last texture box.
    virtual void DrawScreenQuadEffect(ADrawContext& context, const EffectInstance& instance, bool textured);

    /// Draws a geometry so that `rectangle`, in its own coordinates with y downwards, fills `viewport`.
    virtual void DrawBitmap(ADrawContext& context, const _Box2& viewport, const _Box2& rectangle,
                            const EffectInstance& instance, IRenderGeom* geometry, bool setStates = true);
    /// Draws a two-dimensional texture in its original size, with its top left corner at `position`. An
    /// opacity outside 0 to 1 draws nothing.
    virtual void DrawBitmap(ADrawContext& context, vec2<float> position, ARenderTexture* texture,
                            float opacity = 1, bool setStates = true);
    /// @}

    /// @name Boxes
    /// Filled, or as twelve edges. With `inWorld` the context's world matrix applies to the box.
    /// @{
    /// With the context's active effect instance.
    virtual void DrawBox(ADrawContext& context, SBox3 box, bool filled, bool inWorld);
    virtual void DrawBox(ADrawContext& context, SBox3 box, bool filled, bool inWorld,
                         const EffectInstance& instance);
    /// A colour or an alpha outside 0 to 1 stands for that of the box before.
    virtual void DrawBox(ADrawContext& context, SBox3 box, bool filled, bool inWorld,
                         const vec4<float>& color);
    /// @}

    /// @name A device's dynamic buffers
    /// A device without sets gets those of `Sys::DynamicBufferSetDescription` at its next immediate draw: by
    /// default 6 MiB, and 56 MiB that all devices share. See `DynamicBufferManager`.
    /// @{
    /// Gives the device, which may be null, its dynamic buffer manager.
    void VirtualDevice(AVirtualDevice* device);
    void InitDynamicBuffers(AVirtualDevice* device);
    bool AddDynamicBufferSet(AVirtualDevice* device, int count, int vertexBytes, int indexBytes,
                             bool multiStream, bool perCommandList);
    bool RemoveDynamicBufferSet(AVirtualDevice* device, int vertexBytes, int indexBytes, bool multiStream);
    void RemoveAllDynamicBufferSets(AVirtualDevice* device);
    int DynamicBufferSetCount(AVirtualDevice* device) const;
    void ResetCurrentDynamicBuffer(AVirtualDevice* device);
    void RemoveAllSharedDynamicBuffers();

    /// Whether a client's arrays go into a stream each instead of being interleaved. A change takes effect
    /// when the device's sets are made anew, which `removeSets` brings about.
    bool UseMultiStreamBuffers() const { return mUseMultiStreamBuffers; }
    void UseMultiStreamBuffers(AVirtualDevice* device, bool use, bool removeSets);
    /// @}

    /// @name Consolidation
    /// For the limits see `ConsolidationLimits`.
    /// @{
    /// Draws what has been gathered on the context's device, or only for one instance. Answers the number of
    /// buffers drawn.
    int FlushConsolidated(ADrawContext& context);
    int FlushConsolidated(ADrawContext& context, const EffectInstance* instance);

    int MaxNumberOfConsolidatedBuffers(AVirtualDevice* device) const;
    void MaxNumberOfConsolidatedBuffers(AVirtualDevice* device, int count);
    int ConsolidatedVertexSize(AVirtualDevice* device) const;
    void ConsolidatedVertexSize(AVirtualDevice* device, int bytes);
    int ConsolidatedIndexSize(AVirtualDevice* device) const;
    void ConsolidatedIndexSize(AVirtualDevice* device, int bytes);
    int MaxConsolidatedVertexSize(AVirtualDevice* device) const;
    void MaxConsolidatedVertexSize(AVirtualDevice* device, int bytes);
    int MaxConsolidatedIndexSize(AVirtualDevice* device) const;
    void MaxConsolidatedIndexSize(AVirtualDevice* device, int bytes);
    int MinConsolidatedVertexSize(AVirtualDevice* device) const;
    void MinConsolidatedVertexSize(AVirtualDevice* device, int bytes);
    int MinConsolidatedIndexSize(AVirtualDevice* device) const;
    void MinConsolidatedIndexSize(AVirtualDevice* device, int bytes);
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

protected:
    /// @name Filling the voxelize instance from a material, for a voxelizing draw
    /// @{
    /// Copies every channel that the voxelize effect has.
    static void TranslateEffectInstanceParams(VoxelizeEffectInstance* voxelize,
                                              const UberAdvancedMaterialEffectInstance* material);
    /// Writes the diffuse colour and the instancing; the other channels return to the voxelize defaults,
    /// so that a draw does not depend on the material drawn before it. The light records stay.
    static void TranslateEffectInstanceParams(VoxelizeEffectInstance* voxelize,
                                              const MarvaneMaterialEffectInstance* material, bool instanced);
    /// Does nothing: the standard draw voxelizes a basic material with its own effect.
    static void TranslateEffectInstanceParams(VoxelizeEffectInstance*, const BasicMaterialEffectInstance*) {}
    /// @}

    /// Whether the record has the positions, normals, colours and texture coordinates that the format needs.
    bool CheckInputFormat(const AVertexFormat* format, int record) const;
    /// Fills record 0 or 1 afresh. Each texture entry of `arguments` has a pointer for every record up to
    /// this.
    void ConstructInputAssembler(va_list& arguments, int record, int vertexCount,
                                 const vec3<float>* positions, const vec3<float>* normals,
                                 const vec4<float>* colors, const int* indices, int indexCount);
    /// Makes the device's screen quads, unless it has them for this texture box.
    void InitScreenQuad(AVirtualDevice* device, const _Box2& textureBox);

private:
    class ImmediateDrawing;

    void ChangeSetting(bool& setting, bool value);
    InputAssembler& Record(int record) const;
    void DrawFilledRecords(ADrawContext& context, EPrimitiveType type, const EffectInstance* instance,
                           int records, bool direct);

    const std::unique_ptr<ImmediateDrawing> mImmediate;
    const AutoPtr<SharedMatrix> mScreenViewMatrix;
    const AutoPtr<SharedMatrix> mScreenProjMatrix; ///< With the view, shows the square from -0.5 to 0.5.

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
    bool mUseMultiStreamBuffers = false;
    /// What was gathered under the old settings must be drawn before the next immediate draw.
    bool mSettingsChanged = false;
};

} // namespace Vyr::Devices
