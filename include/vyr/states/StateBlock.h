#pragma once

#include "vyr/foundation/Fwd.h"
#include "vyr/objects/OS.h"

#include <array>

namespace Vyr::Devices {

/// The entries of a state block. "CCW" entries describe the back face.
enum class ESTATETYPE {
    CullMode,
    FrontCounterClockWise,
    FillMode,
    ColorInterpolation,
    DepthBias,
    DepthBiasClamp,
    SlopeScaleDepthBias,
    DepthClipEnable,
    AntiAliasedLineEnable,
    MultiSampleAntiAlias,
    ScissorTestEnable,
    PointSize,
    BlendOpAlpha,
    DestBlendAlpha,
    SrcBlendAlpha,
    BlendEnable,
    BlendOp,
    DestBlend,
    SrcBlend,
    ColorWriteEnable,
    BlendFactor,
    DepthEnable,
    DepthFunction,
    DepthWriteEnable,
    CCWStencilDepthFailOp,
    CCWStencilFailOp,
    CCWStencilFunction,
    CCWStencilPassOp,
    StencilEnable,
    StencilDepthFailOp,
    StencilFailOp,
    StencilFunction,
    StencilPassOp,
    StencilReadMask,
    StencilWriteMask,
    StencilReference,
    Count,
};

/// A flat snapshot of the states bound on a device, for diagnostics; `AVirtualDevice::DumpVyrState` fills it.
///
/// An entry prints as its name, a tab and its value. Files are UTF-16 in the machine's byte order, without a
/// byte-order mark. With no file name, text goes to the file that is still open, or else to the debugger.
class VYR_DEVICES_API AStateBlock {
public:
    /// The value of a float entry that the device does not report.
    static constexpr int UNDEFINED = -1;

    AStateBlock() = default;
    /// Copies take the entries, never the open file.
    AStateBlock(const AStateBlock& other) : mEntries(other.mEntries) {}
    AStateBlock& operator=(const AStateBlock& other);

    /// Stores an enumerator's value, or the bits of a float.
    void Write(ESTATETYPE type, int value);

    /// Prints every entry and closes the file. Answers 0, or -1 when the file cannot be written.
    int Output(const char* fileName);

    /// Answers whether the blocks agree. Unless `stopAtFirst`, prints each differing entry, this block's
    /// value first. False when the file cannot be opened. The file stays open, so that an `Output` can
    /// follow.
    bool Diff(const AStateBlock& other, bool stopAtFirst, const char* fileName);

private:
    bool Open(const char* fileName);
    void Dump(const wchar_t* text);
    void DumpHEX(int value);
    void DumpFloat(float value);
    void DumpChannels(int mask);
    void DumpEntry(ESTATETYPE type, int value);

    std::array<int, static_cast<int>(ESTATETYPE::Count)> mEntries{};
    OS::File mStream;
};

} // namespace Vyr::Devices
