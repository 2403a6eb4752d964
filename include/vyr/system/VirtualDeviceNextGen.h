#pragma once

#include "vyr/system/VirtualDevice.h"

namespace Vyr::Devices {

enum class ECommandType { Graphics, Compute, Copy };

/// The base of back-ends that record command lists and submit them to queues.
class VYR_DEVICES_API VirtualDeviceNextGen : public AVirtualDevice {
public:
    VYR_INTERFACE(VirtualDeviceNextGen, ARefCounted, L"VirtualDeviceNextGen")

    bool IsNextGen() const override { return true; }

    virtual void* GetCommandQueue(ECommandType) { return nullptr; }

    /// Waits until the queue has executed all that was submitted to it.
    virtual void Drain(ECommandType) {}
    virtual void IncreaseFenceValue(ECommandType, std::uint64_t /*amount*/) {}

protected:
    VirtualDeviceNextGen() = default;
    VirtualDeviceNextGen(AVirtualDevice* parent, int threadIndex) : AVirtualDevice(parent, threadIndex) {}

    using AVirtualDevice::NewFXEffect;

    /// Goes to the form with a technique, naming none.
    AFXEffect* NewFXEffect(const KString& file, const ShaderMacro* macros, int macroCount) override;

    using AVirtualDevice::FinishCommands;

    /// A new command list starts without an effect, so the one that was active is restored.
    void FinishCommands(EFinishCommandOptions options, ADrawContext& context) override;
};

} // namespace Vyr::Devices
