#pragma once

#include "images/Picture.h"
#include "vyr/objects/KString.h"

#include <cstdint>
#include <cstdio>

namespace Vyr::Devices {

/// How much of a file to decode.
enum class EDecode { Header, Pixels };

/// Decodes a PNG, JPEG, OpenEXR, Radiance or DDS file, whichever its first bytes say it is. Of a file with
/// mip levels it takes the one of `preferredSize`, or else the largest.
bool DecodeImageFile(const KString& path, EDecode what, Picture& picture,
                     const vec2<int>& preferredSize = {});

/// To RGBA with 8 or 16 bits a channel. The values are the file's: no gamma is applied.
bool DecodePNG(std::FILE* file, std::uint64_t fileSize, EDecode what, Picture& picture);
/// To 8-bit RGBA.
bool DecodeJPEG(std::FILE* file, std::uint64_t fileSize, EDecode what, Picture& picture);

} // namespace Vyr::Devices
