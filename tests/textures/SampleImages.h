#pragma once

// Small valid image files, as bytes, for tests to damage and for fuzzers to start from.

#include "vyr/textures/images/DDSFormat.h"

#include <ImfCompression.h>
#include <ImfPixelType.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Vyr::Test {

struct EXRChannel {
    const char* name;
    Imf::PixelType type;
    float value; ///< Of the first pixel; each further one is greater by 1/64.
};

/// 6 x 4 pixels, in a data window that is not at the origin.
std::string MakeEXRFile(const std::vector<EXRChannel>& channels,
                        Imf::Compression compression = Imf::ZIP_COMPRESSION);
/// A luminance-chroma file of one colour.
std::string MakeLuminanceChromaFile(int width, int height, float red, float green, float blue);

/// 8 x 8 pixels and two levels, of the pixel format given, followed by `rest`.
std::string MakeDDSFile(Devices::DDSPixelFormat format, std::uint32_t depth, std::uint32_t caps2,
                        const std::string& rest);

std::vector<std::string> SampleEXRFiles();
std::vector<std::string> SampleRadianceFiles();
std::vector<std::string> SampleDDSFiles();
std::vector<std::string> SamplePNGFiles();
std::vector<std::string> SampleJPEGFiles();

} // namespace Vyr::Test
