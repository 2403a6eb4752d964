/*
 * Copies a target into a texture that the processor can read, maps it and hands the rows to
 * libpng. Each step runs only if the one before it succeeded, and a failure prints one message and
 * returns false.
 */
#include "common/Picture.h"

#include "vyr/system/VirtualDevice.h"
#include "vyr/textures/MappableRaster.h"
#include "vyr/textures/Texture.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace Vyr::Examples {

using namespace Devices;

namespace {

bool WritePng(const MappedRaster& pixels, int width, int height, const std::string& path) {
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    // The stride is passed along because mapped rows may be padded beyond width x 4 bytes. The 0
    // asks for no conversion to 8 bits, and the null is the colour map, which RGBA does not have.
    if (!png_image_write_to_file(&image, path.c_str(), 0, pixels.Row(0), pixels.RowPitch(), nullptr)) {
        std::fprintf(stderr, "Cannot write %s: %s\n", path.c_str(), image.message);
        return false;
    }
    return true;
}

} // namespace

bool SavePicture(ATarget& target, const std::string& path) {
    // The processor cannot map a target, only a texture; the copy also resolves multisampling.
    const AutoPtr<ASimpleTexture> copy = target.Format() == EFORMAT_R8G8B8A8_UNORM
                                             ? MakeReadableCopy(*target.VirtualDevice(), target)
                                             : nullptr;
    // Another format leaves the copy null and ends at the message below. The mapping is declared
    // inside the raster's scope, so it ends before the raster is released.
    if (const std::unique_ptr<AMappableRaster, Objects::CallDelete> raster{copy ? copy->FaceRaster(0)
                                                                                : nullptr}) {
        if (const MappedRaster pixels{*raster, EAccessFlags::Read}) {
            return WritePng(pixels, target.Width(), target.Height(), path);
        }
    }
    std::fprintf(stderr, "Cannot read the picture back from the device.\n");
    return false;
}

} // namespace Vyr::Examples
