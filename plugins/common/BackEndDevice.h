#pragma once

#include "vyr/states/StateSettings.h"
#include "vyr/system/CreationParameters.h"
#include "vyr/system/VirtualDevice.h"

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>

namespace Vyr::Devices {

namespace EffectText {
struct EffectDescription;
struct ReadResult;
} // namespace EffectText

using EffectDescriptionPtr = std::shared_ptr<const EffectText::EffectDescription>;

/// The groups of bindings, as a back-end sends them to its driver.
enum class EBindings : std::uint32_t {
    None = 0,
    RasterizerState = 1 << 0,
    DepthStencilState = 1 << 1,
    BlendState = 1 << 2,
    Samplers = 1 << 3,
    ShaderResources = 1 << 4,
    ClipPlanes = 1 << 5,
    Viewport = 1 << 6, ///< With the depth range.
    ScissorRect = 1 << 7,
    Targets = 1 << 8,
    VertexFormat = 1 << 9,
    VertexBuffers = 1 << 10,
    IndexBuffer = 1 << 11,
    OutputStreams = 1 << 12,
    All = (1 << 13) - 1
};
VYR_FLAGS(EBindings)

/// What all our devices share: identity, enumeration, the order of initialisation and tear-down, and the
/// record of what is bound.
///
/// The setters only record, in `DeviceStateSettings`. A device that draws asks `TakeChangedBindings` before
/// each draw and sends what has changed. Binding a null state binds the default one.
class BackEndDevice : public AVirtualDevice {
public:
    ~BackEndDevice() override;

    UString* ClassName() const override { return Name(); }
    UString* SuperClass() const override;

    void EnumerateSettings(IQualifyDeviceHandler* qualifier, DeviceSettingsList* settings) override;
    const ADeviceEnumerator* Enumerator() const override { return mEnumerator.get(); }

    bool Initialize(ACreationParameters* parameters) override;
    ACreationParameters* CreationParameters() const override { return mParameters.get(); }
    void ReleaseDeviceObjects() override;
    void DestroyDevice() override;

    void SetRasterizerState(ARasterizerState* state, bool force = false) override;
    ARasterizerState* RasterizerState() const override { return mBound.RasterizerState; }
    ARasterizerState* DefaultRasterizerState() const override { return mBound.DefaultRasterizerState; }
    void SetDepthStencilState(ADepthStencilState* state, bool force = false) override;
    ADepthStencilState* DepthStencilState() const override { return mBound.DepthStencilState; }
    ADepthStencilState* DefaultDepthStencilState() const override { return mBound.DefaultDepthStencilState; }
    void SetBlendState(ABlendState* state, bool force = false) override;
    ABlendState* BlendState() const override { return mBound.BlendState; }
    ABlendState* DefaultBlendState() const override { return mBound.DefaultBlendState; }

    /// Both ignore a stage or a unit that the record has no slot for.
    void SetSamplerState(EShaderType stage, int unit, ASamplerState* state, bool force = false) override;
    void SetShaderResource(EShaderType stage, int unit, IBaseRaster* raster, bool force = false) override;

    void SetClipPlanes(XPlaneSet<float>* planes, ADrawContext& context) override;
    XPlaneSet<float>* ClipPlanes() const override { return mClipPlanes; }
    void SetViewport(const _Box2* viewport) override;
    const _Box2* Viewport() const override { return mHasViewport ? &mBound.Viewport : nullptr; }
    void SetDepthRange(const vec2<float>& range) override;
    void SetScissorRect(const _Box2* rectangle) override;
    const _Box2* ScissorRect() const override { return mHasScissorRect ? &mBound.ScissorRect : nullptr; }

    bool SetTargets(int count, ATarget* const* targets, ATarget* depthTarget, bool force = false,
                    bool unbindAsResources = true) override;
    int TargetCount() const override { return mBound.TargetCount; }
    ATarget* Target(int index) const override;
    ATarget* DepthTarget() const override { return mBound.DepthTarget; }

    bool SetVertexFormat(AVertexFormat* format, bool force = false) override;
    AVertexFormat* BoundVertexFormat() const override { return mBound.VertexFormat; }
    bool SetVertexBuffers(int count, AVertexBuffer* const* buffers,
                          const unsigned* offsets = nullptr) override;
    int BoundVertexBufferCount() const override { return mBound.VertexStreamCount; }
    AVertexBuffer* BoundVertexBuffer(int stream) const override;
    bool SetIndexBuffer(AIndexBuffer* buffer) override;
    AIndexBuffer* BoundIndexBuffer() const override { return mBound.IndexBuffer; }
    void SetOutputStreamBuffers(int count, IBuffer* const* buffers, const unsigned* offsets) override;
    IBuffer* OutputStreamBuffer(int index) const override;

    AMultiDrawInventory* NewMultiDrawInventory(bool indexed) override;
    AMultiDrawIndirectInventory* NewMultiDrawIndirectInventory(bool indexed) override;

    /// A source that does not compile gives a warning; the reason stays in `ErrorString` until the next
    /// failure.
    AFXEffect* NewFXEffect(const KString& file, const ShaderMacro* macros, int macroCount) override;
    AFXEffect* NewFXEffect(const KString& file, const KString& technique, const ShaderMacro* macros,
                           int macroCount) override;
    AFXEffect* NewFXEffect(const void* source, int size, const ShaderMacro* macros, int macroCount) override;
    AFXEffect* NewFXEffect(const void* source, int size, const KString& technique, const ShaderMacro* macros,
                           int macroCount) override;
    AFXEffect* NewFXEffect(const ShaderSource* sources, int count, const ShaderMacro* macros, int macroCount,
                           std::int64_t timeStamp) override;
    AFXEffect* NewFXEffect(const ShaderSourceFile* files, int count, const ShaderMacro* macros,
                           int macroCount, std::int64_t timeStamp) override;

protected:
    /// The prototype that the plug-in registers. It keeps the enumerator alive for all its clones.
    BackEndDevice(UString* className, int maxSampleCount);

    /// For `Clone`: a new root device of the prototype's class, not yet initialised.
    BackEndDevice(const BackEndDevice& prototype);

    /// For `NewDeviceContext`: a per-thread device, ready to draw.
    BackEndDevice(BackEndDevice* parent, int threadIndex);

    /// Makes the native device from `CreationParameters`, and sets `mCaps`, `mFormatDesc` and
    /// `mSupportMultiDrawIndirect`. The caches do not exist yet.
    virtual bool CreateNativeDevice() = 0;

    /// Called once the caches are gone; also after a failed `CreateNativeDevice`.
    virtual void DestroyNativeDevice() {}

    /// Told of every source before it is read: a file's or a record's name, or "buffer". False refuses it.
    virtual bool BeginCompiling(std::string_view /*sourceName*/, std::span<const ShaderMacro>) {
        return true;
    }

    /// The effect for a text that has been read; null, with the reason in `error`, when it does not compile.
    virtual AFXEffect* MakeEffect(EffectDescriptionPtr description, std::string& error) = 0;

    /// The groups that were changed or forced since the last call. A bound buffer's own changes (a new start
    /// offset, a new device buffer) are not among them.
    EBindings TakeChangedBindings() { return std::exchange(mChanged, EBindings::None); }
    void MarkChanged(EBindings bindings) { mChanged |= bindings; }
    /// Whether any of `bindings` changed since the last `TakeChangedBindings`, which this leaves as it was.
    bool BindingsChanged(EBindings bindings) const { return HasAny(mChanged, bindings); }

    /// The offset in 32-bit words that the stream was bound with; without one it starts at its buffer's own.
    std::optional<unsigned> VertexStreamOffset(int stream) const {
        return mBound.VertexStreamOffsets[stream];
    }

    _SDeviceStateSettings& mBound = DeviceStateSettings();

private:
    template <class Slot, class Value>
    void Bind(Slot& slot, const Value& value, EBindings group, bool force = false);

    void CreateDeviceObjects();
    AFXEffect* Compile(EffectText::ReadResult read, const KString& technique);
    AFXEffect* ReportCompileError(std::string reason);
    /// A file that cannot be read is no compile failure, and is told as such.
    AFXEffect* ReportUnreadableFile(const std::string& file, std::string reason);
    AFXEffect* RecordCompileError(std::string reason);

    std::shared_ptr<const ADeviceEnumerator> mEnumerator;
    std::shared_ptr<ACreationParameters> mParameters;
    AutoPtr<XPlaneSet<float>> mClipPlanes;
    std::string mCompileError;
    Threads::SpinMutex mCompileErrorLock; ///< Effects may be acquired on any thread.
    EBindings mChanged = EBindings::All;
    bool mHasViewport = false;
    bool mHasScissorRect = false;
};

} // namespace Vyr::Devices
