// The host's controls of the dynamic buffers, the consolidation and the queue.

#include "draw/immediate/ImmediateDrawing.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/system/VirtualDevice.h"

namespace Vyr::Devices {
namespace {

// Asks with create=false, so taking sets away from a device does not first build a manager for it.
// The result is null for a null device, and the callers treat null as nothing to remove.
DynamicBufferManager* ExistingBuffersOf(AVirtualDevice* device) {
    return device ? device->DynamicBufferManager(/*create=*/false) : nullptr;
}

// The device must not be null, since it is dereferenced unchecked. The manager is created on
// demand, so whatever comes through here, even a mere query, can bring one into being.
DynamicBufferManager& BuffersOf(AVirtualDevice* device) {
    return *device->DynamicBufferManager(/*create=*/true);
}

// Hands out the manager's own limits by reference. The getters below read through it and the
// setters write through it, so a new value is in place for the next reader at once.
ConsolidationLimits& LimitsOf(AVirtualDevice* device) {
    return BuffersOf(device).Limits();
}

} // namespace

// Dynamic buffer sets

void DrawManager::VirtualDevice(AVirtualDevice* device) {
    if (device) {
        device->CreateDynamicBufferManager();
    }
}

void DrawManager::InitDynamicBuffers(AVirtualDevice* device) {
    mImmediate->InitializeDynamicBuffers(device);
}

bool DrawManager::AddDynamicBufferSet(AVirtualDevice* device, int count, int vertexBytes, int indexBytes,
                                      bool multiStream, bool perCommandList) {
    return BuffersOf(device).AddDynamicBufferSet(device, count, vertexBytes, indexBytes, multiStream,
                                                 perCommandList);
}

bool DrawManager::RemoveDynamicBufferSet(AVirtualDevice* device, int vertexBytes, int indexBytes,
                                         bool multiStream) {
    // Without a manager there is no set to match, and the answer is false.
    DynamicBufferManager* const buffers = ExistingBuffersOf(device);
    return buffers && buffers->RemoveDynamicBufferSet(device, vertexBytes, indexBytes, multiStream);
}

void DrawManager::RemoveAllDynamicBufferSets(AVirtualDevice* device) {
    if (DynamicBufferManager* const buffers = ExistingBuffersOf(device)) {
        buffers->RemoveAllDynamicBufferSets();
    }
}

// Const for the DrawManager only: the lookup creates the device's manager if need be, so the
// device must not be null here either.
int DrawManager::DynamicBufferSetCount(AVirtualDevice* device) const {
    return BuffersOf(device).DynamicBufferSetCount();
}

void DrawManager::ResetCurrentDynamicBuffer(AVirtualDevice* device) {
    BuffersOf(device).ResetCurrentBuffer();
}

// These buffers hang on mImmediate and not on one device's manager, which is why no device is
// asked for.
void DrawManager::RemoveAllSharedDynamicBuffers() {
    mImmediate->mSharedDynamicBuffers.RemoveAllSharedBuffers();
}

void DrawManager::UseMultiStreamBuffers(AVirtualDevice* device, bool use, bool removeSets) {
    // The exchange stores the new setting in every case, and the comparison then tells whether it
    // changed. Going from false to true with removeSets drops the sets; setting true again leaves
    // them. Only the sets of the device passed in are removed, although the setting belongs to the
    // whole DrawManager.
    if (std::exchange(mUseMultiStreamBuffers, use) != use && removeSets) {
        RemoveAllDynamicBufferSets(device);
    }
}

// Consolidation

int DrawManager::FlushConsolidated(ADrawContext& context) {
    DynamicBufferManager& buffers = BuffersOf(&context.VirtualDevice());
    // Clears the remembered buffer first, so that the flush does not start out with one kept from
    // earlier consolidation.
    buffers.LastConsolidateBuffer(nullptr);
    return buffers.FlushConsolidated(context);
}

int DrawManager::FlushConsolidated(ADrawContext& context, const EffectInstance* instance) {
    DynamicBufferManager& buffers = BuffersOf(&context.VirtualDevice());
    buffers.LastConsolidateBuffer(nullptr);
    return buffers.FlushConsolidated(context, instance);
}

int DrawManager::MaxNumberOfConsolidatedBuffers(AVirtualDevice* device) const {
    return LimitsOf(device).MaxNumberOfConsolidatedBuffers;
}

// Like the setters that follow, this stores the value as given. Nothing here compares a minimum
// with its maximum or touches buffers that exist already, so the caller has to keep the limits
// consistent.
void DrawManager::MaxNumberOfConsolidatedBuffers(AVirtualDevice* device, int count) {
    LimitsOf(device).MaxNumberOfConsolidatedBuffers = count;
}

int DrawManager::ConsolidatedVertexSize(AVirtualDevice* device) const {
    return LimitsOf(device).ConsolidatedVertexSize;
}

void DrawManager::ConsolidatedVertexSize(AVirtualDevice* device, int bytes) {
    LimitsOf(device).ConsolidatedVertexSize = bytes;
}

int DrawManager::ConsolidatedIndexSize(AVirtualDevice* device) const {
    return LimitsOf(device).ConsolidatedIndexSize;
}

void DrawManager::ConsolidatedIndexSize(AVirtualDevice* device, int bytes) {
    LimitsOf(device).ConsolidatedIndexSize = bytes;
}

int DrawManager::MaxConsolidatedVertexSize(AVirtualDevice* device) const {
    return LimitsOf(device).MaxConsolidatedVertexSize;
}

void DrawManager::MaxConsolidatedVertexSize(AVirtualDevice* device, int bytes) {
    LimitsOf(device).MaxConsolidatedVertexSize = bytes;
}

int DrawManager::MaxConsolidatedIndexSize(AVirtualDevice* device) const {
    return LimitsOf(device).MaxConsolidatedIndexSize;
}

void DrawManager::MaxConsolidatedIndexSize(AVirtualDevice* device, int bytes) {
    LimitsOf(device).MaxConsolidatedIndexSize = bytes;
}

int DrawManager::MinConsolidatedVertexSize(AVirtualDevice* device) const {
    return LimitsOf(device).MinConsolidatedVertexSize;
}

void DrawManager::MinConsolidatedVertexSize(AVirtualDevice* device, int bytes) {
    LimitsOf(device).MinConsolidatedVertexSize = bytes;
}

int DrawManager::MinConsolidatedIndexSize(AVirtualDevice* device) const {
    return LimitsOf(device).MinConsolidatedIndexSize;
}

void DrawManager::MinConsolidatedIndexSize(AVirtualDevice* device, int bytes) {
    LimitsOf(device).MinConsolidatedIndexSize = bytes;
}

// Whole meshes

SimpleDrawManager& DrawManager::SimpleDrawManager() {
    return mImmediate->mSimpleDrawManager;
}

// Sizes are in floats and indices here, not in bytes as for AddDynamicBufferSet. The fixed flags
// ask for 32-bit indices and for dynamic buffers without staging; a DynamicBuffer2 made with such
// flags is mapped and written directly.
void DrawManager::ReserveDynamicBufferPool(AVirtualDevice* device, unsigned vertexFloats, unsigned indexCount,
                                           unsigned bufferCount, bool ring) {
    SimpleDrawManager().InitializeDynamicBufferPool(device, vertexFloats, indexCount, bufferCount, ring,
                                                    /*shortIndices=*/false, /*staging=*/false,
                                                    /*dynamic=*/true);
}

void DrawManager::FreeReserveDynamicBufferPool() {
    SimpleDrawManager().ClearDynamicBufferPool();
}

bool DrawManager::ImmediateDraw(ADrawContext& context, const EffectInstance* instance, IRenderGeom* geometry,
                                SharedMatrix* world) {
    return SimpleDrawManager().ImmediateDraw(context, instance, geometry, world);
}

// Takes no context, so nothing can be drawn at this point; FlushQueue brings the context later.
bool DrawManager::EnqueueImmediateDraw(const EffectInstance* instance, IRenderGeom* geometry,
                                       SharedMatrix* world) {
    return SimpleDrawManager().EnqueueImmediateDraw(instance, geometry, world);
}

void DrawManager::FlushQueue(ADrawContext& context) {
    SimpleDrawManager().FlushQueue(context);
}

} // namespace Vyr::Devices
