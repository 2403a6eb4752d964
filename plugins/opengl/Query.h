#pragma once

#include "opengl/native/Context.h"
#include "vyr/system/DeviceQuery.h"

namespace Vyr::Devices::OpenGL {

/// Counts the samples that pass the depth and stencil tests. Contexts do not share queries, so `Begin`, `End`
/// and `Result` belong on the thread that draws; on another they answer false.
class OcclusionQuery final : public ADeviceQuery {
public:
    OcclusionQuery(AVirtualDevice& device, Driver& driver);
    ~OcclusionQuery() override { Release(); }

    /// False while any query is running, since OpenGL runs only one at a time.
    bool Begin() override;
    bool End() override;
    bool Result(void* result, int size, bool flush) override;

    bool OnDeviceLost() override { return OnDeviceDispose(); }
    bool OnDeviceDispose() override;
    bool OnDeviceRestored() override { return true; }
    void DisposeResource() override { Release(); }

private:
    bool IsInThisThreadsContext() const;
    void Release();

    std::shared_ptr<Driver> mDriver;
    GLuint mName = 0;
    std::uint64_t mContextSerial = 0;
    bool mIsRunning = false;
};

} // namespace Vyr::Devices::OpenGL
