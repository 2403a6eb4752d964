#pragma once

#include "vyr/foundation/DelegateSet.h"
#include "vyr/foundation/Object.h"
#include "vyr/objects/Formats.h"
#include "vyr/objects/List.h"
#include "vyr/objects/PrimitiveType.h"
#include "vyr/objects/Threads.h"
#include "vyr/system/Types.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace Vyr::Devices {

class ABlendState;
class ACreationParameters;
class ADepthStencilState;
class ADeviceBuffer;
class ADeviceCaps;
class ADeviceEnumerator;
class ADeviceQuery;
class ADrawContext;
class AFormatConvertor;
class AFXEffect;
class AIndexBuffer;
class AMultiDrawIndirectInventory;
class AMultiDrawInventory;
class ARasterizerState;
class ASamplerState;
class ASimpleTexture;
class AStateBlock;
class ASwapChain;
class ATarget;
class AVertexBuffer;
class AVertexFormat;
class BoxList;
class BufferCache;
class DevCacheManager;
class DeviceSettingsList;
class DynamicBufferManager;
class EffectBufferHashMap;
class EffectHashMap;
class EffectInstance;
class EffectSourceHashMap;
class IBaseRaster;
class IBuffer;
class IQualifyDeviceHandler;
class IRenderEffect;
struct _SDeviceStateSettings;
struct DeviceDrawables;
struct ShaderMacro;
struct ShaderSource;
struct ShaderSourceFile;
struct SubThreadDeviceState;
struct TextureAttribute;
enum class EResizeMethod;
enum class ETargetFlags;

using EffectInstanceList = _ArrayList<EffectInstance*, NoLifetime>;

/// The moments at which a back-end that presents to a headset synchronises with it.
enum class EVRSyncFlag { BeginFrame, EndFrame };

/// What `AVirtualDevice::ResizeTextureDimension` did to a size.
enum class ETextureResize { None = 0, PowerOfTwo = 1, Reduced = 2 };
VYR_FLAGS(ETextureResize)

/// The one interface through which the library reaches a graphics back-end.
///
/// A plug-in registers a subclass with the class factory, and `Sys::CreateVirtualDevice` makes the root
/// device. A back-end that records on several threads also makes per-thread devices (`NewDeviceContext`),
/// which share the validity, capabilities, scene stamp and caches of their root. One thread at a time uses
/// a device.
///
/// A frame is `BeginFrame`, any number of `BeginScene` and `EndScene` pairs, `EndFrame`. Wherever a setter
/// takes `force`, the back-end must bind even what it believes to be bound already. Viewports, scissor
/// rectangles and copy regions are in pixels from the top left.
class VYR_DEVICES_API AVirtualDevice : public IPlugInObject,
                                       public ARefCounted,
                                       public NetObjectCountImpl<AVirtualDevice> {
public:
    VYR_COUNTED(AVirtualDevice)

    static constexpr int kSamplerUnits = 16;
    static constexpr int kMaxOutputStreams = 4;

    AVirtualDevice(const AVirtualDevice&) = delete;
    AVirtualDevice& operator=(const AVirtualDevice&) = delete;
    ~AVirtualDevice() override;

    /// \name Identity
    /// `Name` and `ClassName` answer the back-end's class name (see DeviceNames.h).
    ///@{

    /// A back-end answers `DeviceNames::BackEnds()` instead, so that the class factory lists it as one.
    UString* SuperClass() const override { return ARefCounted::InterfaceID(); }

    /// Whether the device records command lists.
    virtual bool IsNextGen() const { return false; }

    /// The root device: this one, or the one that a per-thread device was made from.
    AVirtualDevice* VyrDevice() const { return mMaster; }

    /// 0 for a root device; per-thread devices count from 1.
    unsigned ThreadID() const { return mThreadID; }
    ///@}

    /// \name Life cycle
    ///@{

    /// Appends the settings that the back-end offers; the device need not be initialised.
    virtual void EnumerateSettings(IQualifyDeviceHandler* qualifier, DeviceSettingsList* settings) = 0;

    /// Outlives the device.
    virtual const ADeviceEnumerator* Enumerator() const = 0;

    /// Keeps a copy of the parameters, and sets the capabilities, the format description and the caches.
    virtual bool Initialize(ACreationParameters* parameters) = 0;
    virtual ACreationParameters* CreationParameters() const = 0;

    /// Whether the device may record each call that a host makes, as the diagnostic device does: its
    /// parameters ask for that device by the flag or by its class name. Learnt once the device has its
    /// parameters, which say that for its whole life; a device that has none yet may.
    bool MayRecordCalls() const {
        const ERecordsCalls known = mRecordsCalls.load(std::memory_order_relaxed);
        return known == ERecordsCalls::Unknown ? LearnWhetherRecordsCalls() : known == ERecordsCalls::Yes;
    }

    /// Lets go of everything that is bound or kept for drawing. Also called after a failed `Initialize`.
    virtual void ReleaseDeviceObjects() = 0;

    /// The last step of a root device's tear-down. It calls `ReleaseCaches` while the native device exists.
    virtual void DestroyDevice() = 0;

    /// Destroys the cache manager. It, its caches and their resources all hold references on the device,
    /// which can only die after this.
    void ReleaseCaches();

    /// False once the back-end has lost its native device for good.
    bool IsValid() const { return mMaster->mValid; }
    virtual bool DeviceOk() { return true; }

    /// Called after the device's caches have been crawled.
    virtual bool EndPaging() { return true; }

    /// The back-end or the host executes these.
    DeviceStateCBSet& DeviceLostCB() { return mDeviceLostCB; }
    DeviceStateCBSet& DeviceRestoredCB() { return mDeviceRestoredCB; }
    DeviceStateCBSet& DeviceRemovedCB() { return mDeviceRemovedCB; }

    /// For callers that serialise their work on the device; the base class never takes it.
    Threads::Mutex& SyncRoot() const { return mSyncRoot; }
    ///@}

    /// \name Capabilities
    ///@{
    virtual ADeviceCaps* Caps() const { return mMaster->mCaps; }
    virtual AFormatConvertor* FormatDesc() const { return mFormatDesc; }
    EFeatureLevel FeatureLevel() const;
    bool SupportMultiDrawIndirect() const { return mSupportMultiDrawIndirect; }
    ///@}

    /// \name Caches
    ///@{

    /// Whether `Caches` may be called: from `Initialize` until the tear-down.
    bool HasCaches() const { return mMaster->mCacheManager != nullptr; }
    DevCacheManager& Caches() const { return *mMaster->mCacheManager; }

    /// The back-end's override, or else the buffer cache of `Caches`.
    BufferCache& GetBufferCache() const;

    /// This device's own views of the effect cache.
    EffectHashMap* GetFXHashMap() const { return mFXHashMap; }
    EffectBufferHashMap* GetFXBufferHashMap() const { return mFXBufferHashMap; }
    EffectSourceHashMap* GetFXSourceHashMap() const { return mFXSourceHashMap; }

    /// Has the effect cache make three new maps, which are the device's to free after `ClearFXCaches`.
    void CreateFXCaches(EffectHashMap*& byName, EffectBufferHashMap*& byBuffer,
                        EffectSourceHashMap*& bySource);
    void ClearFXCaches();

    /// The effect instances that keep something for each thread; it holds no references.
    EffectInstanceList& GetEffectInstanceCache() const { return mMaster->mEffectInstances; }

    /// These two do nothing: the list is the back-end's to fill.
    void AddEffectInstanceToDeviceCache(EffectInstance*) {}
    void RemoveEffectInstanceFromDeviceCache(EffectInstance*) {}
    ///@}

    /// \name What the device keeps for the draw manager
    ///@{

    /// Makes one unless there is one, and answers whether there is.
    virtual bool CreateDynamicBufferManager();
    /// Null when there is none, and none is to be created.
    Devices::DynamicBufferManager* DynamicBufferManager(bool create) {
        if (create && !mDynamicBufferManager) {
            CreateDynamicBufferManager();
        }
        return mDynamicBufferManager;
    }

    /// The meshes of screen quads, bitmaps and boxes.
    DeviceDrawables& Drawables();
    ///@}

    /// \name Frames and scenes
    ///@{

    /// False inside a frame or a scene.
    virtual bool BeginFrame();

    /// Stamps what is bound, advances `Sys::FrameStamp` and has the caches crawled. False outside a frame
    /// or inside a scene.
    virtual bool EndFrame();

    virtual bool BeginScene();

    /// Advances the scene stamp and terminates the active effect.
    virtual bool EndScene(bool flush = false);

    bool IsInScene() const { return mInScene; }
    /// Whether a draw on this device falls within a scene, begun on it or on its root.
    bool DrawsInScene() const { return mInScene || mMaster->mInScene; }
    /// Says, once a root device, that a draw came outside a scene, and what waits for the scene's end.
    [[gnu::cold]] void TellDrawnOutsideScene();
    /// The scene counter, one for all devices: a light or material stamped while one device draws is then
    /// newer than what every other device's effects have taken. It starts at 1 with the first device alive,
    /// and is wide enough never to wrap, so that every later scene compares as later wherever it started.
    std::int64_t SceneStamp() const;
    /// Moves the counter forward to `stamp`; a stamp behind the counter is refused with a warning.
    void SceneStamp(std::int64_t stamp);
    /// Raises the counter by one and answers the new value.
    std::int64_t NextSceneStamp();
    ///@}

    /// \name States
    /// A setter accepts null, a getter answers the very object that is bound. `Push` saves the bound state,
    /// `Pop` binds the last one saved (null when there is none), `Clear` drops them all and binds the
    /// default.
    ///@{

    /// Terminates the active effect, binds the default states and unbinds viewport, scissor rectangle,
    /// shader resources and samplers.
    virtual void SetDefaultState();

    virtual void SetRasterizerState(ARasterizerState* state, bool force = false) = 0;
    virtual ARasterizerState* RasterizerState() const = 0;
    virtual void PushRasterizerState();
    virtual void PopRasterizerState(bool force = false);
    virtual void ClearRasterizerStack();
    virtual ARasterizerState* DefaultRasterizerState() const = 0;

    virtual void SetDepthStencilState(ADepthStencilState* state, bool force = false) = 0;
    virtual ADepthStencilState* DepthStencilState() const = 0;
    virtual void PushDepthStencilState();
    virtual void PopDepthStencilState(bool force = false);
    virtual void ClearDepthStencilStack();
    virtual ADepthStencilState* DefaultDepthStencilState() const = 0;

    virtual void SetBlendState(ABlendState* state, bool force = false) = 0;
    virtual ABlendState* BlendState() const = 0;
    virtual void PushBlendState();
    virtual void PopBlendState(bool force = false);
    virtual void ClearBlendStack();
    virtual ABlendState* DefaultBlendState() const = 0;

    virtual void SetSamplerState(EShaderType stage, int unit, ASamplerState* state, bool force = false) = 0;
    virtual void SetShaderResource(EShaderType stage, int unit, IBaseRaster* raster, bool force = false) = 0;

    /// For a device whose `ADeviceCaps::ClipPlanesOnDevice` is true; the planes are in the world locale.
    virtual void SetClipPlanes(XPlaneSet<float>* planes, ADrawContext& context) = 0;
    virtual XPlaneSet<float>* ClipPlanes() const = 0;

    /// Null is no viewport: the whole target.
    virtual void SetViewport(const _Box2* viewport) = 0;
    virtual const _Box2* Viewport() const = 0;
    virtual BoxList ViewportsOverride() const;
    virtual void ViewportsOverride(const BoxList&) {}

    /// The window depths of the near and the far plane.
    virtual void SetDepthRange(const vec2<float>& range) = 0;

    /// Applies while the bound rasterizer state has `ScissorEnable`; null is none.
    virtual void SetScissorRect(const _Box2* rectangle) = 0;
    virtual const _Box2* ScissorRect() const = 0;

    /// What is bound, as the back-end has recorded it.
    _SDeviceStateSettings& DeviceStateSettings() const { return *mSettings; }

    /// Writes the fields of the three bound states into the block.
    void DumpVyrState(AStateBlock& block);

    /// Copies what another thread needs to go on drawing where this one is.
    void FillSubThreadDeviceState(SubThreadDeviceState& state) const;

    virtual void ValidateState() const {}
    ///@}

    /// \name Targets
    ///@{

    /// The base only checks the targets (formats, equal sizes and sample counts), activates and stamps
    /// them; a back-end calls it first and then binds. A count of 0 unbinds, and is refused with an array
    /// or a depth target: a depth-only binding is a count of 1 with a null entry. The flags
    /// are hints for the back-end.
    virtual bool SetTargets(int count, ATarget* const* targets, ATarget* depthTarget, bool force = false,
                            bool unbindAsResources = true);

    /// The base refuses any view.
    virtual bool SetTargetsAndUnorderedAccessViews(int count, ATarget* const* targets, ATarget* depthTarget,
                                                   int viewCount, IBuffer* const* views,
                                                   const unsigned* initialCounts);

    virtual int TargetCount() const = 0;

    /// Null when nothing is bound there.
    virtual ATarget* Target(int index) const = 0;
    virtual ATarget* DepthTarget() const = 0;

    /// Clears the bound targets whole, whatever viewport and states are bound.
    virtual void ClearTargets(EClearFlags what, const vec4<float>& color, float depth = 1.0f,
                              std::uint8_t stencil = 0) = 0;

    /// Copies a whole raster into another of the same size.
    virtual bool CopyRaster(IBaseRaster* source, IBaseRaster* destination) = 0;

    /// Copies the box from `sourceMin` up to, not including, `sourceMax`. The base body only checks the
    /// arguments; a back-end calls it first.
    virtual bool CopyRasterRegion(IBaseRaster* source, int sourceSubresource, const vec3<int>& sourceMin,
                                  const vec3<int>& sourceMax, IBaseRaster* destination,
                                  int destinationSubresource, const vec3<int>& destinationMin) = 0;
    ///@}

    /// \name Geometry
    ///@{
    virtual bool SetVertexFormat(AVertexFormat* format, bool force = false) = 0;
    virtual AVertexFormat* BoundVertexFormat() const = 0;

    /// Binds stream k from `buffers[k]`. The offsets are in 32-bit words; without them each stream starts
    /// at its buffer's `StartOffset`.
    virtual bool SetVertexBuffers(int count, AVertexBuffer* const* buffers,
                                  const unsigned* offsets = nullptr) = 0;
    virtual int BoundVertexBufferCount() const = 0;
    virtual AVertexBuffer* BoundVertexBuffer(int stream) const = 0;

    /// With null the draws that follow are not indexed.
    virtual bool SetIndexBuffer(AIndexBuffer* buffer) = 0;
    virtual AIndexBuffer* BoundIndexBuffer() const = 0;

    virtual void SetOutputStreamBuffers(int count, IBuffer* const* buffers, const unsigned* offsets) = 0;
    virtual IBuffer* OutputStreamBuffer(int index) const = 0;

    /// Binds the first `kMaxOutputStreams` of the buffers.
    void SetOutputStreams(int count, AVertexBuffer* const* buffers);

    /// Null when the output stream is no vertex buffer.
    AVertexBuffer* OutputStream(int index) const;

    /// `firstElement` is an index when an index buffer is bound, else a vertex. The type may carry flags.
    virtual bool Draw(EPrimitiveType type, int firstElement, int primitiveCount) = 0;
    virtual bool DrawInstanced(EPrimitiveType type, int instanceCount, int firstElement, int primitiveCount,
                               int firstInstance = 0) = 0;

    /// Draws the inventory's records from `first` on; needs `ADeviceCaps::SupportsMultiDraw`.
    virtual void DrawMulti(EPrimitiveType, AMultiDrawInventory*, int /*first*/, int /*count*/) {}

    /// The same from the inventory's argument buffer; needs `SupportMultiDrawIndirect`.
    virtual void DrawMultiIndirect(EPrimitiveType, AMultiDrawIndirectInventory*, int /*first*/,
                                   int /*count*/) {}

    virtual AMultiDrawInventory* NewMultiDrawInventory(bool /*indexed*/) { return nullptr; }
    virtual AMultiDrawIndirectInventory* NewMultiDrawIndirectInventory(bool /*indexed*/) { return nullptr; }

    virtual void Dispatch(int /*groupsX*/, int /*groupsY*/, int /*groupsZ*/) {}
    virtual void ClearUnorderedAccessView(IBuffer*, const unsigned* /*values*/) {}
    ///@}

    /// \name Resources
    /// For the caches. What comes back is new and has no reference yet; null is failure.
    ///@{

    /// `shortData` gives the width of the indices in `data`, which may differ from the buffer's own.
    virtual ADeviceBuffer* CreateIndexBufferObject(AIndexBuffer* buffer, bool shortData,
                                                   const void* data) = 0;
    virtual ADeviceBuffer* CreateVertexBufferObject(AVertexBuffer* buffer, const void* data) = 0;

    virtual ETextureResult CreateTexture(const TextureAttribute& attribute, const void* data,
                                         EResizeMethod resize, AutoPtr<ASimpleTexture>& texture) = 0;

    /// From a DDS file.
    virtual ETextureResult CreateTextureFromFile(const KString& path, const TextureAttribute& request,
                                                 EResizeMethod resize, AutoPtr<ASimpleTexture>& texture) = 0;

    virtual ATarget* CreateRenderTarget(int width, int height, ETextureType type, EFormat format,
                                        int arraySize, ETargetFlags flags, EAccessFlags access,
                                        EMultiSampleType samples, int quality,
                                        const vec4<float>& clearColor) = 0;
    virtual ATarget* CreateDepthStencilTarget(int width, int height, EFormat format, EMultiSampleType samples,
                                              int quality, int arraySize, ETargetFlags flags,
                                              EAccessFlags access, bool paging, float clearDepth,
                                              std::uint8_t clearStencil) = 0;

    virtual ASwapChain* CreateSwapChain(ACreationParameters* parameters) = 0;
    virtual ASwapChain* CreateSwapChain(void* window, int width, int height, EFormat format,
                                        EMultiSampleType samples, int quality) = 0;

    virtual ADeviceQuery* CreateQuery(EQueryType type) = 0;
    ///@}

    /// \name Effects
    /// `NewFXEffect` compiles; on failure it answers null and may leave the reason in `ErrorString`. The
    /// forms with a technique are used for next-generation devices only.
    ///@{
    virtual AFXEffect* NewFXEffect(const KString& file, const ShaderMacro* macros, int macroCount) = 0;
    virtual AFXEffect* NewFXEffect(const KString& file, const KString& technique, const ShaderMacro* macros,
                                   int macroCount);
    virtual AFXEffect* NewFXEffect(const void* source, int size, const ShaderMacro* macros,
                                   int macroCount) = 0;
    virtual AFXEffect* NewFXEffect(const void* source, int size, const KString& technique,
                                   const ShaderMacro* macros, int macroCount);
    virtual AFXEffect* NewFXEffect(const ShaderSource* sources, int count, const ShaderMacro* macros,
                                   int macroCount, std::int64_t timeStamp);
    virtual AFXEffect* NewFXEffect(const ShaderSourceFile* files, int count, const ShaderMacro* macros,
                                   int macroCount, std::int64_t timeStamp);

    /// Whether a precompiled form of the effect file may be looked for. The back-end may change the name.
    virtual bool AllowPrecompiledEffect(KString& file) const = 0;

    virtual void EnablePrecompiling(bool enable) { mPrecompiling = enable; }
    bool EnablePrecompiling() const { return mPrecompiling; }
    virtual void EnableSaveCompiledBlobs(bool enable) { mSaveCompiledBlobs = enable; }
    bool EnableSaveCompiledBlobs() const { return mSaveCompiledBlobs; }

    /// Not counted. On an invalid device both report an error, and the getter answers null.
    virtual void ActiveEffect(IRenderEffect* effect);
    IRenderEffect* ActiveEffect() const { return ReportIfInvalid() ? nullptr : mActiveEffect; }

    virtual void ClearShaders() {}

    /// The last compiler message and the source that it is about. The pointers are kept, not the texts.
    virtual void ErrorString(const char* text) { mErrorString = text; }
    virtual const char* ErrorString() const { return mErrorString; }
    virtual void ErrorSource(const char* text) { mErrorSource = text; }
    virtual const char* ErrorSource() const { return mErrorSource; }
    ///@}

    /// \name Command lists and threads
    ///@{
    virtual void FinishCommands(EFinishCommandOptions options, ADrawContext&) { FinishCommands(options); }
    virtual void FinishCommands(EFinishCommandOptions) {}

    /// Read after `FinishCommands(Close)` it is a fence for the commands so far; 0 is no fence.
    virtual std::uint64_t CommandListCounter() const { return 0; }
    virtual void WaitForExecution(std::uint64_t /*fence*/) {}
    virtual bool IsExecutionComplete(std::uint64_t /*fence*/) { return true; }

    virtual void* GPUQueue(unsigned /*index*/) { return nullptr; }
    virtual bool BeginBundle(IDelete*& /*bundle*/, unsigned /*drawCount*/, unsigned /*flags*/) {
        return false;
    }
    virtual bool EndBundle() { return false; }

    /// For `CommandListManagerCache`.
    virtual void* CreateCommandListManager() { return nullptr; }
    virtual bool ReleaseCommandListManager() { return true; }

    /// An OpenGL context for the calling thread that shares the device's objects.
    virtual void* AcquireLocalOGLContext() { return nullptr; }
    virtual void ReleaseLocalOGLContext() {}
    virtual void ReleaseAllLocalOGLContexts() {}

    virtual void SyncVRSystem(EVRSyncFlag) {}
    ///@}

    /// \name Graphics debuggers
    /// Both event operations answer the nesting depth that they found.
    ///@{
    virtual int DebugBeginEvent(const KString& /*name*/) { return mDebugEventDepth++; }
    virtual int DebugEndEvent() { return mDebugEventDepth--; }
    virtual void DebugSetMarker(const KString& /*name*/) {}
    virtual void CaptureNFrames(int /*firstFrame*/, int /*count*/) {}
    ///@}

protected:
    /// A root device.
    AVirtualDevice();

    /// A per-thread device, which holds a reference on the parent's root.
    AVirtualDevice(AVirtualDevice* parent, int threadIndex);

    /// A new per-thread device, or null; asked of the Direct3D 11 and of next-generation devices only.
    virtual AVirtualDevice* NewDeviceContext(int /*threadIndex*/) { return nullptr; }

    /// Installs a `DevCacheManager` with its default entries. `Initialize` calls it once the capabilities
    /// are set.
    void CreateCaches();

    /// Releases what the base class keeps for drawing: the state stacks, the record of what is bound,
    /// the dynamic buffers and the drawables.
    /// `ReleaseDeviceObjects` calls it.
    void ReleaseBindings();

    /// Whether texels of the one format may be copied into the other: they are equal, or a depth format
    /// and its colour twin.
    static bool ValidateTargetFormats(EFormat a, EFormat b);

    /// Whether the bound vertex format has every field that the active effect needs.
    bool ValidateVertexFormats() const;

    /// Fits a texture's size to the device's limits and, when `budget` is positive, to that many bytes.
    ETextureResize ResizeTextureDimension(EFormat format, ETextureType type, vec2<int> size, int budget,
                                          vec2<int>& fitted) const;

    ADeviceCaps* mCaps = nullptr;            ///< Owned.
    AFormatConvertor* mFormatDesc = nullptr; ///< The back-end's own.
    BufferCache* mBufferCacheOverride = nullptr;
    EffectHashMap* mFXHashMap = nullptr;
    EffectBufferHashMap* mFXBufferHashMap = nullptr;
    EffectSourceHashMap* mFXSourceHashMap = nullptr;
    bool mValid = true;
    bool mSupportMultiDrawIndirect = false;

private:
    friend class DeviceContextCache;
    struct StateStacks;

    enum class ERecordsCalls : std::uint8_t { Unknown, No, Yes };

    bool LearnWhetherRecordsCalls() const;

    /// Answers whether there was anything to report.
    bool ReportIfInvalid() const {
        if (IsValid()) {
            return false;
        }
        ReportInvalid();
        return true;
    }
    static void ReportInvalid();

    void TerminateActiveEffect();
    void CrawlCaches();
    void ReleaseDrawingResources();
    void DestroyDrawingObjects();

    /// Laid in the gap after `mSupportMultiDrawIndirect`, so that the class keeps its size and its members'
    /// offsets.
    mutable std::atomic<ERecordsCalls> mRecordsCalls = ERecordsCalls::Unknown;
    AVirtualDevice* const mMaster;
    const unsigned mThreadID;
    mutable Threads::Mutex mSyncRoot;
    DevCacheManager* mCacheManager = nullptr;
    IRenderEffect* mActiveEffect = nullptr;
    std::atomic<Devices::DynamicBufferManager*> mDynamicBufferManager = nullptr; ///< Owned.
    DeviceDrawables* mDrawables = nullptr;                                       ///< Owned.
    const std::unique_ptr<StateStacks> mStacks;
    const std::unique_ptr<_SDeviceStateSettings> mSettings;
    DeviceStateCBSet mDeviceLostCB;
    DeviceStateCBSet mDeviceRestoredCB;
    DeviceStateCBSet mDeviceRemovedCB;
    EffectInstanceList mEffectInstances;
    const char* mErrorString = nullptr;
    const char* mErrorSource = nullptr;
    int mDebugEventDepth = 0;
    bool mInFrame = false;
    bool mInScene = false;
    std::atomic<bool> mToldDrawnOutsideScene = false; ///< Read on the root only.
    bool mPrecompiling = false;
    bool mSaveCompiledBlobs = false;
};

class VirtualDeviceList : public _ArrayList<AVirtualDevice*, RefCountedLifetime> {};

} // namespace Vyr::Devices
