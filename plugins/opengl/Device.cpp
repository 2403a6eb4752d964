/*
 * Starts and stops the OpenGL side of a device, submits its commands, and makes its buffers,
 * queries and effects. Starting acquires the driver, then a context for the calling thread, then
 * the capabilities, each needing the one before. mIsRunning guards the calls that need a context,
 * and a count shared by the devices decides when stopping releases the thread's context.
 */
#include "opengl/Device.h"

#include "opengl/Buffer.h"
#include "opengl/Caps.h"
#include "opengl/Query.h"
#include "opengl/effects/Effect.h"
#include "vyr/buffers/IndexBuffer.h"
#include "vyr/buffers/VertexBuffer.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/system/DeviceNames.h"

namespace Vyr::Devices::OpenGL {
namespace {

/// What every OpenGL 4.5 driver has. Settings are enumerated without opening one.
constexpr int kGuaranteedSamples = 4;

// Counts the devices whose mIsRunning is set. Atomic, as devices may start and stop on different
// threads.
std::atomic<int> gRunningDevices = 0;

} // namespace

Device::Device() : BackEndDevice(DeviceNames::GLCore(), kGuaranteedSamples) {}

bool Device::CreateNativeDevice() {
    std::string whatIsMissing;
    mDriver = Driver::Acquire(whatIsMissing);
    if (!mDriver) {
        ObjModel::Warning(L"OpenGL 4.5 is not available: ", ToWide(whatIsMissing).c_str());
        return false;
    }
    if (HasAny(CreationParameters()->DeviceFlags(), EDeviceFlags::Debug)) {
        mDriver->EnableDebugOutput();
    }
    // Set together with the count and before the first step that can still fail, so that
    // DestroyNativeDevice has exactly one count to give back.
    mIsRunning = true;
    ++gRunningDevices;

    // The thread that makes a device is the likeliest to fill its resources, and should not have to borrow.
    if (!Context::OfThisThread(*mDriver)) {
        ObjModel::Warning(L"OpenGL 4.5 is not available: ", L"no context can be made current");
        return false;
    }
    // Its constructor queries OpenGL, so it has to follow the context check above.
    auto* const caps = new OpenGL::Caps;
    mCaps = caps;
    mFormatDesc = caps ? &caps->FormatConvertor() : nullptr;
    mSupportMultiDrawIndirect = true;
    return caps != nullptr;
}

void Device::DestroyNativeDevice() {
    // The exchange lets a device give up its count only once: a second call finds false and leaves
    // the count alone. Only the call that brings it to 0 releases a context, and only that of its
    // own thread.
    if (std::exchange(mIsRunning, false) && --gRunningDevices == 0) {
        Context::ReleaseThisThreads();
    }
}

bool Device::EndFrame() {
    // Submits the frame's commands before the base class ends the frame.
    FinishCommands(EFinishCommandOptions::Execute);
    return BackEndDevice::EndFrame();
}

// There are no command lists, and so no fences: OpenGL itself keeps what a pending draw reads.
void Device::FinishCommands(EFinishCommandOptions options) {
    const bool submits = options == EFinishCommandOptions::Execute || options == EFinishCommandOptions::Wait;
    // ThisThreadHasOne is asked first, so that a thread without a context does not get one merely
    // to flush. The test of mIsRunning keeps a device that never started from using a null
    // mDriver.
    if (submits && mIsRunning && Context::ThisThreadHasOne() && Context::OfThisThread(*mDriver)) {
        // glFinish blocks until the commands are done, while glFlush only sends them off.
        options == EFinishCommandOptions::Wait ? glFinish() : glFlush();
    }
}

void* Device::AcquireLocalOGLContext() {
    // Null unless the device runs and a context can be had.
    const Context* const context = mIsRunning ? Context::OfThisThread(*mDriver) : nullptr;
    return context ? context->Handle() : nullptr;
}

ADeviceBuffer* Device::CreateIndexBufferObject(AIndexBuffer* buffer, bool shortData, const void* data) {
    return buffer ? Buffer::Create(*this, *mDriver, *buffer, data, shortData) : nullptr;
}

ADeviceBuffer* Device::CreateVertexBufferObject(AVertexBuffer* buffer, const void* data) {
    // The width flag matters only to indices, so vertices pass false.
    return buffer ? Buffer::Create(*this, *mDriver, *buffer, data, false) : nullptr;
}

ADeviceQuery* Device::CreateQuery(EQueryType type) {
    // Other kinds of query get null.
    return type == EQueryType::Occlusion ? new OcclusionQuery(*this, *mDriver) : nullptr;
}

AFXEffect* Device::MakeEffect(EffectDescriptionPtr description, std::string& error) {
    return Effect::Create(*this, std::move(description), error);
}

} // namespace Vyr::Devices::OpenGL
