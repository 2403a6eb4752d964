#pragma once

#include "vyr/objects/Flags.h"

#include <cstdint>

// The enumerations that several areas of the device layer share.

namespace Vyr::Devices {

/// The classes of hardware, in ascending order. Fragment files store the numbers.
enum class EFeatureLevel {
    Null = 5,
    Level2_0 = 20,
    Level2_1 = 21,
    Level3_0 = 30,
    Level3_1 = 31,
    Level4_0 = 40,
    Level4_1 = 41,
    Level4_5 = 45,
    Level5_0 = 50,
    Level5_1 = 51
};

enum class EDeviceType { Unknown = 0, Hardware = 1, Reference = 2, Software = 3 };

enum class EShaderType {
    Unknown = 0,
    Vertex = 1,
    Geometry = 2,
    Pixel = 3,
    Hull = 4,
    Domain = 5,
    Compute = 6,
    HullConstant = 7, ///< The per-patch function of the hull stage.
    Position = 9      ///< A fragment that computes the position for the vertex stage.
};

/// The size of a table that is indexed by `EShaderType`.
inline constexpr int kShaderTypeCount = 10;

/// Which of a resource's copies `SizeInMemory` counts.
enum class EMemoryScope { All = 0, System = 1, Device = 2, PageFile = 3 };

/// How often a resource changes (one of the first four values), and what else the device must allow.
enum class EResourceUsage : std::uint16_t {
    Default = 0,
    Dynamic = 1,
    Staging = 2,               ///< Only copied to and from, and mapped.
    DynamicPerCommandList = 3, ///< Dynamic, and discarded with each command list.
    ShaderResource = 0x010,
    UnorderedAccess = 0x080, ///< Shaders write it too.
    Structured = 0x100,
    IndirectArguments = 0x800
};
VYR_FLAGS(EResourceUsage)

/// What the processor may do with a resource, or means to do with a mapping. Only the first four values
/// combine as bits.
enum class EAccessFlags : std::uint8_t {
    None = 0,
    Read = 1,
    Write = 2,
    ReadWrite = 3,
    WriteDiscard = 4,     ///< The previous contents are not needed.
    WriteNoOverwrite = 5, ///< What earlier draws still read is left in place.
    Modify = 6            ///< Reads and writes a mapping.
};
VYR_FLAGS(EAccessFlags)

enum class EResourceState : std::uint16_t {
    Unusable = 0,
    Valid = 0x002,
    OnDevice = 0x004,          ///< A device copy holds the data.
    Disposing = 5,             ///< A whole value, not a bit: the next crawl drops the resource.
    TooSmallForDevice = 0x080, ///< A vertex buffer that is not worth a device buffer of its own.
    InUse = 0x100              ///< Neither aged nor paged for the moment.
};
VYR_FLAGS(EResourceState)

/// How a pixel format is to be used, for the capability queries.
enum class ERasterUsage {
    None = 0,
    RenderTarget = 0x01,
    DepthStencil = 0x02,
    SwapChain = 0x04,
    Texture = 0x08,
    CubeTexture = 0x10,
    VolumeTexture = 0x20,
    Dynamic = 0x1000 ///< With a texture usage: the processor fills it after its creation.
};
VYR_FLAGS(ERasterUsage)

/// The value is the number of samples per pixel; any from 1 to 16 may occur.
enum class EMultiSampleType {
    SampleNone = 1,
    TwoSamples = 2,
    FourSamples = 4,
    EightSamples = 8,
    TwelveSamples = 12,
    SixteenSamples = 16
};

enum class ETextureResult {
    Success = 0,
    NotFound = 1,
    UnsupportedFormat = 2,
    OutOfMemory = 3,
    NoDevice = 4,
    InvalidArgument = 5,
    LoadFailed = 8,
    Failed = 10
};

/// The layout of an environment map.
enum class EEnvMapType {
    Unknown = 0,
    Sphere = 1,            ///< 1 : 1
    Strip = 2,             ///< 4 : 1
    LatitudeLongitude = 3, ///< 2 : 1
    VerticalCross = 4,     ///< 3 : 4
    HorizontalCross = 5,   ///< 4 : 3
    Cube = 6,
    None = 7 ///< Not an environment map.
};

/// How far `AVirtualDevice::FinishCommands` takes the commands recorded so far.
enum class EFinishCommandOptions {
    Default = 0, ///< A good moment to submit, if the device wishes to.
    Close = 1,   ///< End the command list, so that `CommandListCounter` is a fence for it.
    Execute = 2, ///< End the command list and submit it.
    Wait = 4     ///< Submit, and return when the device has executed it.
};

/// What `AVirtualDevice::ClearTargets` clears.
enum class EClearFlags { None = 0, Color = 1, Depth = 2, Stencil = 4, All = 7 };
VYR_FLAGS(EClearFlags)

enum class EQueryType { Occlusion = 9 };

} // namespace Vyr::Devices
