/*
 * Declares a device that can be told what to report about itself and which calls to fail, and that
 * keeps a log of what was called on it. Short methods are complete here: some record the call and
 * pass it to `MemoryDevice`, others do nothing beyond recording it. The setup belongs to the
 * device, while the log and the validity flag are inherited. The methods of `IDiagnosticDevice`
 * work on this state directly and leave no record of their own.
 */
#pragma once

#include "common/memory/MemoryDevice.h"

#include <atomic>

namespace Vyr::Devices {

/// The null device with a record of every call, and whatever identity and capabilities a `DiagnosticSetup`
/// gives it. Draws and resources record themselves through `MemoryDevice::Trace`; the rest is recorded here.
class VirtualDeviceDiag final : public MemoryDevice,
                                public IDiagnosticDevice,
                                public NetObjectCountImpl<VirtualDeviceDiag> {
public:
    VYR_COUNTED_OBJECT(VirtualDeviceDiag)

    VirtualDeviceDiag();

    // Uses the private copy constructor, so the clone begins with a default setup and an empty
    // log.
    IClone* Clone() const override { return new VirtualDeviceDiag(*this); }
    void* GetInterface(UString* id) override;
    // Before `Initialize` has copied an attached setup, this is the default value of
    // `DiagnosticSetup`, or the parent's value in a device context.
    bool IsNextGen() const override { return mSetup.nextGeneration; }

    std::vector<DeviceCall> TakeCalls() override { return mLog->Take(); }
    void FailCalls(std::string_view name, bool fail) override { mLog->Fail(name, fail); }
    // Sets the inherited flag by hand, without a trace in the log.
    void Valid(bool valid) override { mValid = valid; }

    bool Initialize(ACreationParameters* parameters) override;
    void ReleaseDeviceObjects() override;
    void DestroyDevice() override;
    bool EndPaging() override { return Trace("EndPaging"); }

    // The order of the operands counts: a call that `Trace` refuses never starts a frame in the
    // base class.
    bool BeginFrame() override { return Trace("BeginFrame") && MemoryDevice::BeginFrame(); }
    bool EndFrame() override { return Trace("EndFrame") && MemoryDevice::EndFrame(); }
    bool BeginScene() override { return Trace("BeginScene") && MemoryDevice::BeginScene(); }
    bool EndScene(bool flush) override { return Trace("EndScene", flush) && MemoryDevice::EndScene(flush); }

    void SetRasterizerState(ARasterizerState* state, bool force) override;
    void SetDepthStencilState(ADepthStencilState* state, bool force) override;
    void SetBlendState(ABlendState* state, bool force) override;
    void SetSamplerState(EShaderType stage, int unit, ASamplerState* state, bool force) override;
    void SetShaderResource(EShaderType stage, int unit, IBaseRaster* raster, bool force) override;
    void SetClipPlanes(XPlaneSet<float>* planes, ADrawContext& context) override;
    void SetViewport(const _Box2* viewport) override;
    void SetDepthRange(const vec2<float>& range) override;
    void SetScissorRect(const _Box2* rectangle) override;
    bool SetTargets(int count, ATarget* const* targets, ATarget* depthTarget, bool force,
                    bool unbindAsResources) override;
    bool SetVertexFormat(AVertexFormat* format, bool force) override;
    bool SetVertexBuffers(int count, AVertexBuffer* const* buffers, const unsigned* offsets) override;
    bool SetIndexBuffer(AIndexBuffer* buffer) override;
    void SetOutputStreamBuffers(int count, IBuffer* const* buffers, const unsigned* offsets) override;

    void Dispatch(int x, int y, int z) override { Trace("Dispatch", x, y, z); }
    // Only the view is recorded; the clear values are dropped.
    void ClearUnorderedAccessView(IBuffer* view, const unsigned*) override {
        Trace("ClearUnorderedAccessView", view);
    }
    void ClearShaders() override { Trace("ClearShaders"); }

    using MemoryDevice::FinishCommands;
    void FinishCommands(EFinishCommandOptions options) override;
    // Grows in `FinishCommands` alone, and each device context counts for itself from 0.
    std::uint64_t CommandListCounter() const override { return mCommandLists; }
    // Returns as soon as the call is recorded, whatever the value of the fence.
    void WaitForExecution(std::uint64_t fence) override { Trace("WaitForExecution", fence); }
    // The device itself stands in as a non-null handle. Nothing is allocated, so the release below
    // has nothing to free and the caller must not delete it.
    void* CreateCommandListManager() override { return Trace("CreateCommandListManager") ? this : nullptr; }
    bool ReleaseCommandListManager() override { return Trace("ReleaseCommandListManager"); }

    int DebugBeginEvent(const KString& name) override;
    int DebugEndEvent() override;
    void DebugSetMarker(const KString& name) override { Trace("DebugSetMarker", name); }

private:
    // Private, so that copies are made through `Clone` and contexts through `NewDeviceContext`.
    VirtualDeviceDiag(const VirtualDeviceDiag& prototype);
    VirtualDeviceDiag(VirtualDeviceDiag* parent, int threadIndex);

    bool CreateNativeDevice() override;
    AVirtualDevice* NewDeviceContext(int threadIndex) override;

    DiagnosticSetup mSetup;
    // Atomic, so that it can be read on one thread while another finishes a command list.
    std::atomic<std::uint64_t> mCommandLists = 0;
};

} // namespace Vyr::Devices
