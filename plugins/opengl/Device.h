#pragma once

#include "common/BackEndDevice.h"
#include "opengl/Buffer.h"
#include "opengl/VertexInputs.h"
#include "opengl/native/Context.h"

#include <array>
#include <atomic>

namespace Vyr::Devices::OpenGL {

class EffectPass;
class Image;
class ImageOwner;

/// "VirtualDeviceGLCore": draws through OpenGL 4.5 core.
///
/// Binding something only records it. A draw translates the record and hands it to the calling thread's
/// context, which passes on what has changed. native/Driver.h says what may be called from which thread.
class Device final : public BackEndDevice, public NetObjectCountImpl<Device> {
public:
    VYR_COUNTED_OBJECT(Device)

    /// The prototype.
    Device();
    IClone* Clone() const override { return new Device(*this); }

    /// Valid from a successful `Initialize` for as long as the device exists.
    Driver& NativeDriver() const { return *mDriver; }

    /// The pass that draws from now on. `ForgetPass` withdraws it unless another has taken its place.
    /// Only the drawing thread sets a pass. The exchange of `ForgetPass`, on whichever thread lets the effect
    /// go, reads this store, with which it pairs; nothing else is ordered by it.
    void UsePass(EffectPass* pass) { mPass.store(pass, std::memory_order_release); }
    void ForgetPass(EffectPass* pass) { mPass.compare_exchange_strong(pass, nullptr); }

    // Device.cpp
    bool EndFrame() override;
    using BackEndDevice::FinishCommands;
    void FinishCommands(EFinishCommandOptions options) override;
    void* AcquireLocalOGLContext() override;
    void ReleaseLocalOGLContext() override { Context::ReleaseThisThreads(); }

    ADeviceBuffer* CreateIndexBufferObject(AIndexBuffer* buffer, bool shortData, const void* data) override;
    ADeviceBuffer* CreateVertexBufferObject(AVertexBuffer* buffer, const void* data) override;
    ADeviceQuery* CreateQuery(EQueryType type) override;
    bool AllowPrecompiledEffect(KString&) const override { return true; }

    // DeviceDrawing.cpp. A draw answers false, and draws nothing, without a pass or a target, for a range
    // outside the index buffer, and for primitives that the pass cannot take.
    void ClearTargets(EClearFlags what, const vec4<float>& color, float depth, std::uint8_t stencil) override;
    bool Draw(EPrimitiveType type, int firstElement, int primitiveCount) override;
    bool DrawInstanced(EPrimitiveType type, int instanceCount, int firstElement, int primitiveCount,
                       int firstInstance) override;
    void DrawMulti(EPrimitiveType type, AMultiDrawInventory* inventory, int first, int count) override;
    void DrawMultiIndirect(EPrimitiveType type, AMultiDrawIndirectInventory* inventory, int first,
                           int count) override;

    // DeviceRasters.cpp
    ETextureResult CreateTexture(const TextureAttribute& attribute, const void* data, EResizeMethod resize,
                                 AutoPtr<ASimpleTexture>& texture) override;
    ETextureResult CreateTextureFromFile(const KString& path, const TextureAttribute& request,
                                         EResizeMethod resize, AutoPtr<ASimpleTexture>& texture) override;
    ATarget* CreateRenderTarget(int width, int height, ETextureType type, EFormat format, int arraySize,
                                ETargetFlags flags, EAccessFlags access, EMultiSampleType samples,
                                int quality, const vec4<float>& clearColor) override;
    ATarget* CreateDepthStencilTarget(int width, int height, EFormat format, EMultiSampleType samples,
                                      int quality, int arraySize, ETargetFlags flags, EAccessFlags access,
                                      bool paging, float clearDepth, std::uint8_t clearStencil) override;
    ASwapChain* CreateSwapChain(ACreationParameters* parameters) override;
    ASwapChain* CreateSwapChain(void* window, int width, int height, EFormat format, EMultiSampleType samples,
                                int quality) override;
    bool CopyRaster(IBaseRaster* source, IBaseRaster* destination) override;
    bool CopyRasterRegion(IBaseRaster* source, int sourceSubresource, const vec3<int>& sourceMin,
                          const vec3<int>& sourceMax, IBaseRaster* destination, int destinationSubresource,
                          const vec3<int>& destinationMin) override;

private:
    /// What a draw call needs once everything is bound.
    struct PreparedDraw {
        Context* context;
        GLenum mode;
        GLenum indexType = GL_NONE; ///< None for a draw without indices.
        int indexSize = 0;
        std::size_t indexBytes = 0; ///< Of the bound index buffer.

        /// Draws records of the bound indirect buffer.
        void RunIndirect(bool indexed, std::size_t byteOffset, int count) const;
    };

    Device(const Device& prototype) : BackEndDevice(prototype), NetObjectCountImpl<Device>() {}

    bool CreateNativeDevice() override;
    void DestroyNativeDevice() override;
    AFXEffect* MakeEffect(EffectDescriptionPtr description, std::string& error) override;

    /// What `Draw` and `DrawInstanced` do.
    bool DrawElements(EPrimitiveType type, int instanceCount, int firstElement, int primitiveCount,
                      int firstInstance);
    std::optional<PreparedDraw> Prepare(EPrimitiveType type);
    /// `Prepare` where the last preparation may not stand. `context` is null where none could be had, and
    /// `pass` then may be. Laid apart from the steady draws' code, which is then denser.
    [[gnu::cold]] std::optional<PreparedDraw> PrepareAgain(Context* context, EffectPass* pass,
                                                           EPrimitiveType type);
    /// The steps of a draw whose preparation stands.
    std::optional<PreparedDraw> PrepareSteady(Context& context, EffectPass& pass);
    /// The steps of `PrepareSteady` up to the indices, and the rest, laid apart for a draw that draws
    /// from plain indices on its own.
    void BindSteady(Context& context, EffectPass& pass);
    [[gnu::cold]] std::optional<PreparedDraw> FinishSteady(Context& context);
    /// True when every bound stream stands as the last preparation left it, in which case
    /// `GatherVertexStreams` would find nothing moved.
    bool StreamsStand() const;
    /// The check of `StreamsStand` for one stream of any kind.
    [[gnu::cold]] bool StreamStands(int stream) const;
    /// Every step of `Prepare` after the streams were gathered.
    std::optional<PreparedDraw> PrepareAll(Context& context, EffectPass& pass, EPrimitiveType type);
    /// True when all that the last complete `PrepareAll` applied still stands for this draw, whose streams
    /// are those it matched.
    bool PreparedStands(const Context& context, const EffectPass& pass, EPrimitiveType type) const;
    /// Hands the context the bound index buffer, and notes it in `draw`.
    bool ApplyIndices(PreparedDraw& draw);
    /// The bound indices' buffer where they are a plain buffer that still stands as it was found; null
    /// otherwise.
    const Buffer* SteadyPlainIndices() const;
    /// Answers the size of the targets; nothing when none is bound.
    std::optional<vec2<int>> ApplyTargets(Context& context);
    /// True when the bound targets are those that the last `ApplyTargets` attached, in the same frame, with
    /// the same images.
    bool SentTargetsStand() const;
    struct SentTargets;
    /// Hands the attachments to the context, and notes it in `sent`.
    static void SendAttachments(Context& context, SentTargets& sent);
    void ApplyStates(Context& context, const vec2<int>& targetSize);
    /// Notes each bound stream's buffer and layout in `mStreams`. Answers nothing when a stream has no
    /// buffer of ours, and otherwise whether any differs from what the last call noted.
    std::optional<bool> GatherVertexStreams();
    void ApplyVertexStreams(Context& context, const EffectPass& pass);

    std::shared_ptr<Driver> mDriver;
    bool mIsRunning = false;
    std::atomic<EffectPass*> mPass = nullptr; // the last reference to an effect may go on any thread
    Context::Known mKnownContext;             ///< Of the thread that drew last.
    RasterizerValues mRasterizer;
    DepthStencilValues mDepthStencil;
    BlendValues mBlend;

    /// Where and when this device last sent its states, and what they depended on besides its bindings.
    struct SentStates {
        std::uint64_t context = 0; ///< Its serial.
        std::uint64_t changes = 0; ///< Its count of state changes after they were sent.
        vec2<int> targetSize;
        bool frontIsCounterClockwise = true;

        bool operator==(const SentStates&) const = default;
    };
    SentStates mSentStates;

    /// What the last `ApplyTargets` attached: the colour targets, then depth, each with its image.
    struct SentTargets {
        std::array<const ImageOwner*, kMaxTargets + 1> owners{};
        std::array<Image*, kMaxTargets + 1> images{};
        int count = -1;
        int frameStamp = 0;
        Attachments attachments;
        vec2<int> size;
        /// The context that holds them, and its count of attachment changes then.
        std::uint64_t context = 0;
        std::uint64_t attachmentChanges = 0;
    };
    SentTargets mSentTargets;
    VertexInputMatcher mVertexInputs;
    /// Where the last arrays that `mVertexInputs` matched went, and when.
    struct SentVertexArrays {
        std::uint64_t context = 0;    ///< Its serial.
        std::uint64_t changes = 0;    ///< Its count of vertex array changes after they were sent.
        std::uint64_t generation = 0; ///< The matcher's, which rises with every new match.
        std::size_t used = 0;

        bool operator==(const SentVertexArrays&) const = default;
    };
    SentVertexArrays mSentVertexArrays;
    std::array<VertexStream, _SDeviceStateSettings::MAX_VERTEX_STREAMS> mStreams;
    /// What the last complete preparation depended on besides the bindings, the streams and the targets. It
    /// stands only from the end of one until another begins.
    struct Prepared {
        bool stands = false;
        std::uint64_t program = 0; ///< The serial of the pass's program, which names the pass.
        EPrimitiveType type = EPrimitiveType::TriangleList;
        GLenum mode = GL_NONE;
        int patchSize = 0; ///< Of a pass that tessellates.
        /// The context's then: another device on it, or another context, has another.
        std::uint64_t contextStamp = 0;
        bool frontIsCounterClockwise = true;
    };
    Prepared mPrepared;
    /// The buffers that the last draws found for each stream and for the indices.
    std::array<Buffer::Found, _SDeviceStateSettings::MAX_VERTEX_STREAMS> mFoundStreams;
    Buffer::Found mFoundIndices;
};

} // namespace Vyr::Devices::OpenGL
