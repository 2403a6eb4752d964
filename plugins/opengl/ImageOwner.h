#pragma once

#include "opengl/native/Image.h"

namespace Vyr::Devices {
class IBaseRaster;
struct TextureLayout;
} // namespace Vyr::Devices

namespace Vyr::Devices::OpenGL {

/// What the textures, targets and swap chains of this back-end have in common.
class ImageOwner {
public:
    /// The raster's image, brought back to the device if it was paged out, and marked as used in this frame.
    /// Null for no raster, for one of another back-end, and when the image cannot be had.
    static Image* ActiveImageOf(IBaseRaster* raster);
    /// The raster that this is part of, as a raster.
    static const ImageOwner* OwnerOf(IBaseRaster* raster);

    /// The image as it stands, without bringing it back: null while there is none.
    Image* CurrentImage() const { return mImage.get(); }

protected:
    explicit ImageOwner(Driver& driver) : mDriver(driver.shared_from_this()) {}
    virtual ~ImageOwner() = default;

    /// False, without a call to OpenGL, for a format or a sample count that the raster's device does not
    /// have.
    bool CreateImage(const IBaseRaster& raster, const TextureLayout& layout, ETextureType type);

    std::shared_ptr<Driver> mDriver;
    std::unique_ptr<Image> mImage;
};

} // namespace Vyr::Devices::OpenGL
