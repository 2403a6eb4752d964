/*
 * Supplies the default behaviour of image handlers, and the average color of an image file.
 * GetAverageColor first queries size and format, then loads the pixels with them and averages
 * these; the other defaults ignore their arguments and claim no support.
 */
#include "vyr/system/ImageHandler.h"

#include "vyr/system/DeviceCaps.h"
#include "vyr/system/VirtualDevice.h"

#include <memory>

namespace Vyr::Devices {

EFormat ImageFormatHandler::CompatibleFormat(EFormat wanted, ERasterUsage usage) {
    return mDevice->Caps()->GetCompatibleFormat(wanted, usage, 1, 0);
}

vec4<float> IImageHandler::GetAverageColor(const KString& file, bool srgb) {
    std::unique_ptr<ImageInfo, CallDelete> info;
    try {
        info.reset(QueryImageInfo(file));
    } catch (...) { // A host's handler may throw anything at a file that it cannot examine.
    }
    if (!info) {
        // The two failures differ in their result: 2 in all components if the file could not be
        // examined, 0 if it was examined but gave no pixels.
        return vec4<float>(2);
    }

    ImageDescription description;
    const std::unique_ptr<IMemoryWrapper<void>, CallDelete> pixels(
        LoadImage(description, file, info->width, info->height, info->depth, info->format));
    return pixels && pixels->Data() ? AverageColor(description, pixels->Data(), srgb) : vec4<float>(0);
}

ImageHandlerStatus IImageHandler::SupportLoad(const KString&, int, int, int, EFormat) {
    return ImageHandlerStatus::Unknown;
}

ImageHandlerStatus IImageHandler::SupportSave(const KString&, int, int, int, EFormat) {
    return ImageHandlerStatus::Unknown;
}

bool IImageHandler::writeImageOneLineAtATime(const KString&, double, IWriteImageLineProvider*, int, int,
                                             int) const {
    return false;
}

} // namespace Vyr::Devices
