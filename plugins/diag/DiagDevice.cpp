/*
 * Puts calls on record through `Trace` before handing them on to `MemoryDevice`, so the log has a
 * call ahead of whatever the base class does for it. Where a method tests the answer of `Trace`,
 * false ends the call there: the base is not reached and the caller gets false or null. The other
 * methods ignore the answer and carry on. A setup attached to the creation parameters is copied by
 * `Initialize`, applied by `CreateNativeDevice` and passed on to device contexts. The two
 * functions at the end add a prototype to the class factory and remove it.
 */
#include "diag/DiagDevice.h"

#include "vyr/foundation/Ranges.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/system/DeviceNames.h"
#include "vyr/system/Plugin.h"

namespace Vyr::Devices {

// Life cycle

VirtualDeviceDiag::VirtualDeviceDiag() : MemoryDevice(DeviceNames::Diag()) {
    mLog = std::make_unique<CallLog>();
}

// Only the base class part comes from the prototype. The setup and the command list counter start
// from their defaults, and the log is a new one, so a clone shares no record with its source.
VirtualDeviceDiag::VirtualDeviceDiag(const VirtualDeviceDiag& prototype)
    : MemoryDevice(prototype), IDiagnosticDevice(), NetObjectCountImpl<VirtualDeviceDiag>() {
    mLog = std::make_unique<CallLog>();
}

// A context takes over its parent's setup but keeps a log of its own: calls made on the context
// have to be taken from the context.
VirtualDeviceDiag::VirtualDeviceDiag(VirtualDeviceDiag* parent, int threadIndex)
    : MemoryDevice(parent, threadIndex), mSetup(parent->mSetup) {
    mLog = std::make_unique<CallLog>();
}

void* VirtualDeviceDiag::GetInterface(UString* id) {
    // The cast matters because the result is a `void*`: with several base classes, the
    // `IDiagnosticDevice` part need not start at the same address as the whole object.
    return id == IDiagnosticDevice::InterfaceID() ? static_cast<IDiagnosticDevice*>(this)
                                                  : MemoryDevice::GetInterface(id);
}

bool VirtualDeviceDiag::Initialize(ACreationParameters* parameters) {
    Trace("Initialize", parameters->API());
    // The attachment is optional; without it `mSetup` stays as it was. Data attached under this
    // name must be a `DiagnosticSetup`, since the cast cannot check it. The copy comes before the
    // base's `Initialize` so that the setup is in place for device creation.
    if (const void* setup = parameters->GetAttachmentData(DiagnosticSetup::AttachmentName())) {
        mSetup = *static_cast<const DiagnosticSetup*>(setup);
    }
    return MemoryDevice::Initialize(parameters);
}

bool VirtualDeviceDiag::CreateNativeDevice() {
    // A null class name leaves the device's name and the requested API alone. Otherwise both are
    // set, so that the two agree. The capabilities are applied in either case.
    if (mSetup.className) {
        Name(mSetup.className);
        CreationParameters()->API(mSetup.className);
    }
    Simulate(mSetup.caps);
    return true;
}

AVirtualDevice* VirtualDeviceDiag::NewDeviceContext(int threadIndex) {
    return Trace("NewDeviceContext", threadIndex) ? new VirtualDeviceDiag(this, threadIndex) : nullptr;
}

void VirtualDeviceDiag::ReleaseDeviceObjects() {
    Trace("ReleaseDeviceObjects");
    MemoryDevice::ReleaseDeviceObjects();
}

void VirtualDeviceDiag::DestroyDevice() {
    Trace("DestroyDevice");
    MemoryDevice::DestroyDevice();
}

// Bindings

void VirtualDeviceDiag::SetRasterizerState(ARasterizerState* state, bool force) {
    Trace("SetRasterizerState", state, force);
    MemoryDevice::SetRasterizerState(state, force);
}

void VirtualDeviceDiag::SetDepthStencilState(ADepthStencilState* state, bool force) {
    Trace("SetDepthStencilState", state, force);
    MemoryDevice::SetDepthStencilState(state, force);
}

void VirtualDeviceDiag::SetBlendState(ABlendState* state, bool force) {
    Trace("SetBlendState", state, force);
    MemoryDevice::SetBlendState(state, force);
}

void VirtualDeviceDiag::SetSamplerState(EShaderType stage, int unit, ASamplerState* state, bool force) {
    Trace("SetSamplerState", stage, unit, state, force);
    MemoryDevice::SetSamplerState(stage, unit, state, force);
}

void VirtualDeviceDiag::SetShaderResource(EShaderType stage, int unit, IBaseRaster* raster, bool force) {
    Trace("SetShaderResource", stage, unit, raster, force);
    MemoryDevice::SetShaderResource(stage, unit, raster, force);
}

void VirtualDeviceDiag::SetClipPlanes(XPlaneSet<float>* planes, ADrawContext& context) {
    Trace("SetClipPlanes", planes);
    MemoryDevice::SetClipPlanes(planes, context);
}

void VirtualDeviceDiag::SetViewport(const _Box2* viewport) {
    Trace("SetViewport", viewport);
    MemoryDevice::SetViewport(viewport);
}

void VirtualDeviceDiag::SetDepthRange(const vec2<float>& range) {
    Trace("SetDepthRange", range);
    MemoryDevice::SetDepthRange(range);
}

void VirtualDeviceDiag::SetScissorRect(const _Box2* rectangle) {
    Trace("SetScissorRect", rectangle);
    MemoryDevice::SetScissorRect(rectangle);
}

bool VirtualDeviceDiag::SetTargets(int count, ATarget* const* targets, ATarget* depthTarget, bool force,
                                   bool unbindAsResources) {
    // `SpanOf` hands the log the `count` array elements as well, not just the address of the
    // array.
    return Trace("SetTargets", count, SpanOf(targets, count), depthTarget, force, unbindAsResources) &&
           MemoryDevice::SetTargets(count, targets, depthTarget, force, unbindAsResources);
}

bool VirtualDeviceDiag::SetVertexFormat(AVertexFormat* format, bool force) {
    return Trace("SetVertexFormat", format, force) && MemoryDevice::SetVertexFormat(format, force);
}

bool VirtualDeviceDiag::SetVertexBuffers(int count, AVertexBuffer* const* buffers, const unsigned* offsets) {
    return Trace("SetVertexBuffers", count, SpanOf(buffers, count), SpanOf(offsets, count)) &&
           MemoryDevice::SetVertexBuffers(count, buffers, offsets);
}

bool VirtualDeviceDiag::SetIndexBuffer(AIndexBuffer* buffer) {
    return Trace("SetIndexBuffer", buffer) && MemoryDevice::SetIndexBuffer(buffer);
}

void VirtualDeviceDiag::SetOutputStreamBuffers(int count, IBuffer* const* buffers, const unsigned* offsets) {
    Trace("SetOutputStreamBuffers", count, SpanOf(buffers, count), SpanOf(offsets, count));
    MemoryDevice::SetOutputStreamBuffers(count, buffers, offsets);
}

// Commands

void VirtualDeviceDiag::FinishCommands(EFinishCommandOptions options) {
    Trace("FinishCommands", options);
    // The base is not called here. The counter moves only for options other than the default, so
    // one default call followed by two others raises it by 2.
    if (options != EFinishCommandOptions::Default) {
        ++mCommandLists;
    }
}

int VirtualDeviceDiag::DebugBeginEvent(const KString& name) {
    Trace("DebugBeginEvent", name);
    return MemoryDevice::DebugBeginEvent(name);
}

int VirtualDeviceDiag::DebugEndEvent() {
    Trace("DebugEndEvent");
    return MemoryDevice::DebugEndEvent();
}

} // namespace Vyr::Devices

void VyrInitialize() {
    using namespace Vyr::Devices;
    ObjModel::Factory().AddObject(new VirtualDeviceDiag);
}

void VyrShutdown() {
    using namespace Vyr::Devices;
    // Removal goes by the name that the default constructor gave to the prototype.
    ObjModel::Factory().RemoveObject(DeviceNames::Diag());
}
