/*
 * Answers questions about a device from its own copy of a `SimulatedCaps`, so later changes to the
 * original have no effect. Most answers are plain fields of that copy, while those about formats
 * and shader profiles are computed from it. Because the class is both the capabilities and the
 * format convertor, one object can fill both roles in a device.
 */
#pragma once

#include "vyr/system/DiagnosticDevice.h"
#include "vyr/textures/FormatConvertor.h"

namespace Vyr::Devices {

/// Answers what a `SimulatedCaps` says, as the capabilities and as the format description of a device.
class MemoryDeviceCaps final : public ADeviceCaps, public AFormatConvertor {
public:
    explicit MemoryDeviceCaps(const SimulatedCaps& answers);

    KString DeviceName() const override { return mAnswers.deviceName; }
    // Fixed, like the device ID, API name and API version, because there is no driver to ask; the
    // device name and vendor come from the simulated answers.
    KString Driver() const override { return L"None"; }
    KString DeviceID() const override { return L"0"; }
    unsigned VendorID() const override { return mAnswers.vendorID; }
    KString APIName() const override { return L"None"; }
    float APIVersion() const override { return 1.0f; }

    bool IsNativeFormat(EFormat format) const override;
    bool SupportsFormat(EFormat format, ERasterUsage usage) const override;
    // Any quality other than 0 is refused, even for a format and sample count that are supported.
    bool SupportsMultiSampleFormat(EFormat format, ERasterUsage usage, int sampleCount,
                                   int quality) const override;

    // Ignores the language and its version; only the stage and the simulated shader version
    // matter.
    KString ShaderProfile(UString* language, float languageVersion, EShaderType stage) const override;

    float PixelCenterOffset() const override { return mAnswers.pixelCenterOffset; }
    bool ClipDepthZeroToOne() const override { return mAnswers.clipDepthZeroToOne; }
    bool TargetRowsTopDown() const override { return mAnswers.targetRowsTopDown; }
    bool ClipPlanesOnDevice() const override { return mAnswers.clipPlanesOnDevice; }
    bool SupportsMultiThreading() const override { return mAnswers.multiThreading; }
    bool FinishAfterBatch() const override { return mAnswers.finishAfterBatch; }
    bool DiscardPerCommandList() const override { return mAnswers.discardPerCommandList; }
    bool SupportsInstanceData() const override { return mAnswers.instanceData; }
    bool SupportsInstanceDataOnDevice() const override { return mAnswers.instanceDataOnDevice; }
    bool SupportsMultiDraw() const override { return mAnswers.multiDraw; }
    bool SupportsSeparateAlphaBlendState() const override { return mAnswers.separateAlphaBlend; }

    // Refers into this object. `MemoryBuffer` copies the answers when it is made, so a buffer
    // keeps the ones it started with even if its device is given other capabilities.
    const SimulatedBuffers& Buffers() const { return mAnswers.buffers; }

private:
    SimulatedCaps mAnswers;
};

} // namespace Vyr::Devices
