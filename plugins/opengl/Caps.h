/*
 * Holds the driver's names, limits and format table, and answers the library's questions about
 * them. The constructor gathers everything, and the const methods then only read it. The format
 * convertor draws on the same table, so both give the same answer about a format.
 */
#pragma once

#include "vyr/system/DeviceCaps.h"
#include "vyr/textures/FormatConvertor.h"

namespace Vyr::Devices::OpenGL {

/// What the driver says about itself. It is asked once, so any thread may use the answers.
class Caps final : public ADeviceCaps {
public:
    /// Needs a context current.
    Caps();

    // Lives inside this object, so the reference must not outlast it. Device keeps its address.
    AFormatConvertor& FormatConvertor() { return mFormatConvertor; }

    KString DeviceName() const override { return mRenderer; }
    KString Driver() const override { return mVersion; }
    KString DeviceID() const override { return mRenderer; }
    // 0 when the vendor is not among the known ones.
    unsigned VendorID() const override { return mVendorID; }
    KString APIName() const override { return L"OpenGL"; }
    float APIVersion() const override { return mAPIVersion; }

    bool SupportsFormat(EFormat format, ERasterUsage usage) const override;
    /// OpenGL has no quality levels.
    bool SupportsMultiSampleFormat(EFormat format, ERasterUsage usage, int sampleCount,
                                   int quality) const override;

    KString ShaderProfile(UString*, float, EShaderType) const override { return L"450 core"; }

    float PixelCenterOffset() const override { return 0.5f; }
    // By default OpenGL's clip depth runs from -1 to 1.
    bool ClipDepthZeroToOne() const override { return false; }
    bool TargetRowsTopDown() const override { return false; }
    bool ClipPlanesOnDevice() const override { return true; }
    bool SupportsMultiThreading() const override { return false; }
    bool SupportsInstanceData() const override { return true; }
    bool SupportsInstanceDataOnDevice() const override { return true; }
    // Needs GL_ARB_shader_draw_parameters, through which a shader learns which draw of a batch it
    // is running.
    bool SupportsMultiDraw() const override { return mHasDrawIDs; }

private:
    // As it starts out, a format that is not supported.
    struct FormatSupport {
        ERasterUsage usages = ERasterUsage::None;
        int maxSamples = 1;
    };

    // Calls a format native when it can at least be used as a texture.
    class NativeFormats final : public AFormatConvertor {
    public:
        explicit NativeFormats(const Caps& caps) : mCaps(caps) {}
        bool IsNativeFormat(EFormat format) const override {
            return mCaps.SupportsFormat(format, ERasterUsage::Texture);
        }

    private:
        const Caps& mCaps;
    };

    static FormatSupport QueryFormat(EFormat format);
    void QueryLimits();

    KString mRenderer;
    KString mVersion;
    unsigned mVendorID;
    float mAPIVersion;
    bool mHasDrawIDs;
    // Indexed by the value of EFormat, so its order must follow that enumeration.
    std::array<FormatSupport, Objects::NUM_OF_FORMATS> mFormats;
    // Bound to this very object: the convertor of a copy would still read the table of the
    // original. It only stores the reference here, before the table is filled.
    NativeFormats mFormatConvertor{*this};
};

} // namespace Vyr::Devices::OpenGL
