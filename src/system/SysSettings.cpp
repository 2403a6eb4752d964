// The host's settings and handlers, and the shorthand for reports.

#include "system/SysState.h"
#include "vyr/objects/ObjModel.h"

#include <algorithm>
#include <thread>

namespace Vyr::Devices {

IMemoryQueryHandler* Sys::MemoryQueryHandler() {
    return SysState::Get().mMemoryQueryHandler;
}

// `DeleteHandlers` deletes the handler at the last shutdown, so the host hands it over here. It is
// consulted when `Initialize` or `Reset` works out the memory limits, and setting it later has no
// effect until then.
void Sys::MemoryQueryHandler(IMemoryQueryHandler* handler) {
    SysState::Get().mMemoryQueryHandler = handler;
}

IQualifyDeviceHandler* Sys::QualifyDeviceHandler() {
    return SysState::Get().mQualifyDeviceHandler;
}

// Unlike the memory query handler, this one is neither deleted nor cleared by `DeleteHandlers`, so
// it stays the host's to manage.
void Sys::QualifyDeviceHandler(IQualifyDeviceHandler* handler) {
    SysState::Get().mQualifyDeviceHandler = handler;
}

// A fraction in spite of the name: 0.95 means 95 percent, and 95 would mean 95 times the memory.
// It takes effect at the first `Initialize` or at a `Reset`.
void Sys::GPUMemoryLimitPercent(float share) {
    SysState::Get().mGPULimitPercent = share;
}

void Sys::CPUMemoryLimitPercent(float share) {
    SysState::Get().mCPULimitPercent = share;
}

int Sys::MaxPipelineThreads() {
    const int chosen = SysState::Get().mMaxPipelineThreads;
    // Zero or a negative choice means the number of hardware threads. The standard lets that query
    // answer 0, so the result is kept at 1 or more.
    return chosen > 0 ? chosen : std::max(static_cast<int>(std::thread::hardware_concurrency()), 1);
}

void Sys::MaxPipelineThreads(int count) {
    SysState::Get().mMaxPipelineThreads = count;
}

bool Sys::EnableStateSorting() {
    return SysState::Get().mEnableStateSorting;
}

void Sys::EnableStateSorting(bool enable) {
    SysState::Get().mEnableStateSorting = enable;
}

bool Sys::EnableNextGenCopyContext() {
    return SysState::Get().mEnableNextGenCopyContext;
}

void Sys::EnableNextGenCopyContext(bool enable) {
    SysState::Get().mEnableNextGenCopyContext = enable;
}

bool Sys::EnableDualBufferMode() {
    return SysState::Get().mEnableDualBufferMode;
}

// A buffer cache reads this once, when it is constructed, so caches that exist already keep their
// mode.
void Sys::EnableDualBufferMode(bool enable) {
    SysState::Get().mEnableDualBufferMode = enable;
}

bool Sys::EnableUberSorbelMaterial() {
    return SysState::Get().mEnableUberSorbelMaterial;
}

void Sys::EnableUberSorbelMaterial(bool enable) {
    SysState::Get().mEnableUberSorbelMaterial = enable;
}

EFragmentCompilerVersion Sys::FragmentCompilerVersion() {
    return SysState::Get().mfragmentCompilerVersion;
}

void Sys::FragmentCompilerVersion(EFragmentCompilerVersion version) {
    SysState::Get().mfragmentCompilerVersion = version;
}

// Gives out the stored description itself, so a change made through the reference needs no call to
// the setter.
DynamicBufferSetDesc& Sys::DynamicBufferSetDescription() {
    return SysState::Get().mDynamicBufferSetDesc;
}

void Sys::DynamicBufferSetDescription(DynamicBufferSetDesc description) {
    SysState::Get().mDynamicBufferSetDesc = description;
}

// Kept by the object library and not in `SysState`, like the temporary directory and the front
// face below.
const KString& Sys::PluginDirectory() {
    return ObjModel::PluginDirectory();
}

void Sys::PluginDirectory(const KString& directory) {
    ObjModel::PluginDirectory(directory);
}

const KString& Sys::ApplicationTempDirectory() {
    return ObjModel::ApplicationTempDirectory();
}

void Sys::ApplicationTempDirectory(const KString& directory) {
    ObjModel::ApplicationTempDirectory(directory);
}

bool Sys::FrontIsCounterClockwise() {
    return ObjModel::mFrontIsCCW;
}

// Ignored without a report once `Initialize` has succeeded, and a `Reset` does not unlock it. It
// can be changed again after the last `Shutdown`.
void Sys::FrontIsCounterClockwise(bool counterClockwise) {
    if (!SysState::Get().mInitialized) {
        ObjModel::mFrontIsCCW = counterClockwise;
    }
}

void Sys::Error(const wchar_t* message, const wchar_t* argument) {
    ObjModel::Error(message, argument);
}

void Sys::Error(const KString* message, const KString* argument) {
    ObjModel::Error(message, argument);
}

void Sys::Warning(const wchar_t* message, const wchar_t* argument) {
    ObjModel::Warning(message, argument);
}

void Sys::Warning(const KString* message, const KString* argument) {
    ObjModel::Warning(message, argument);
}

} // namespace Vyr::Devices
