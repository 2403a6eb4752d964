// The device's textures, targets and swap chains, and the copies between them.

#include "common/textures/BackEndTarget.h"
#include "common/textures/BackEndTexture.h"
#include "opengl/Device.h"
#include "opengl/ImageOwner.h"
#include "opengl/native/WindowSurface.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/system/DeviceCaps.h"

#include <algorithm>

namespace Vyr::Devices::OpenGL {
namespace {

/// Gives a back-end raster an image as its storage.
template <class Base>
class WithImage : public Base, public ImageOwner {
public:
    template <class... Arguments>
    explicit WithImage(Device* device, const Arguments&... arguments)
        : Base(device, arguments...), ImageOwner(device->NativeDriver()) {}

protected:
    // Drops the image but keeps mDriver, so that CreateStorage can fill mImage again.
    void ReleaseStorage() override { mImage.reset(); }
    // Dereferences mImage unchecked, so it needs storage: it must come after a successful
    // CreateStorage and before ReleaseStorage.
    void* NativeObject() override { return mImage->Texture().Handle(); }
};

class Texture final : public WithImage<BackEndTexture> {
public:
    using WithImage::WithImage;

    // Even a texture of one level is made active and stamped as used first; with nothing to
    // generate it then counts as a success.
    bool GenerateMipMaps() override {
        Image* const image = ActiveImageOf(this);
        return image && (MipLevels() == 1 || image->GenerateMipMaps());
    }

    // `index` numbers level and slice together. `data` must have room for the bytes that the
    // layout gives for that surface, since the span passed on is sized by the layout and not by
    // the caller. Unlike GenerateMipMaps this takes mImage as it stands, so the storage must
    // already exist.
    bool ReadSubTexture(int index, void* data) override {
        return mImage->Read(MipSliceFromIndex(index, MipLevels()), ArraySliceFromIndex(index, MipLevels()),
                            {static_cast<std::byte*>(data), Layout().SurfaceBytes(index)});
    }

    bool WriteSubTexture(int index, const void* data) override {
        return mImage->Write(MipSliceFromIndex(index, MipLevels()), ArraySliceFromIndex(index, MipLevels()),
                             {static_cast<const std::byte*>(data), Layout().SurfaceBytes(index)});
    }

private:
    bool CreateStorage() override { return CreateImage(*this, Layout(), TextureType()); }
};

// Serves colour and depth-stencil targets alike; CreateImage tells them apart by their format.
class RenderTarget final : public WithImage<BackEndTarget<ATarget>> {
public:
    using WithImage::WithImage;

private:
    bool CreateStorage() override {
        // An array target is Texture2D here too, since CreateImage takes the number of slices from
        // the layout and not from the type.
        return CreateImage(*this, Layout(), IsCube() ? ETextureType::Cube : ETextureType::Texture2D);
    }
};

/// Draws into an image like any target, and copies that to its window. Without a window it shows nothing.
class SwapChain final : public WithImage<BackEndSwapChain> {
public:
    using WithImage::WithImage;

    bool Present() override {
        Image* const image = ActiveImageOf(this);
        // The surface is used only once this thread has a context of the driver; without one the
        // call fails. A chain without a surface succeeds as soon as its image can be had.
        return image && (!mSurface || (Context::OfThisThread(*mDriver) && mSurface->Present(*image)));
    }

private:
    bool CreateStorage() override {
        // This asks about use in a swap chain, which is another question than the one CreateImage
        // puts to the caps. It comes first, so that a refused format touches neither window nor
        // image.
        if (!VirtualDevice()->Caps()->SupportsFormat(Format(), ERasterUsage::SwapChain)) {
            return false;
        }
        if (void* const window = CreationParameters()->Window()) {
            // The surface is fetched before the image is made, so a window that cannot be
            // presented to fails without creating any storage.
            mSurface = mDriver->SurfaceOf(window);
            if (!mSurface) {
                ObjModel::Warning(
                    L"OpenGL cannot present to the window: it is not on the X display that DISPLAY "
                    L"named when the first device was made.");
                return false;
            }
        }
        return CreateImage(*this, Layout(), ETextureType::Texture2D);
    }

    // The chain gives up its share of the window's surface together with the image. CreateStorage
    // fetches both again, which is why neither may be kept elsewhere across a release.
    void ReleaseStorage() override {
        WithImage::ReleaseStorage();
        mSurface.reset();
    }

    // Empty for a chain without a window and while there is no storage.
    std::shared_ptr<WindowSurface> mSurface;
};

// Splits a subresource number into level and slice for Image::CopyTo. An image of 3 levels and 2
// slices has the numbers 0 to 5; number 6 gives nullopt, as does a null image, so callers need no
// null test of their own.
std::optional<ImageRegion> RegionOf(const Image* image, int subresource, const vec3<int>& origin) {
    if (!image || subresource >= image->Desc().levels * image->Desc().slices) {
        return std::nullopt;
    }
    const int levels = image->Desc().levels;
    return ImageRegion{ASimpleTexture::MipSliceFromIndex(subresource, levels),
                       ASimpleTexture::ArraySliceFromIndex(subresource, levels), origin};
}

} // namespace

ETextureResult Device::CreateTexture(const TextureAttribute& attribute, const void* data,
                                     EResizeMethod resize, AutoPtr<ASimpleTexture>& texture) {
    return BackEndTexture::Create<Texture>(*this, attribute, data, resize, texture);
}

// The resize method is accepted but has no effect here, unlike in CreateTexture.
ETextureResult Device::CreateTextureFromFile(const KString& path, const TextureAttribute& request,
                                             EResizeMethod, AutoPtr<ASimpleTexture>& texture) {
    return BackEndTexture::CreateFromFile<Texture>(*this, path, request, texture);
}

ATarget* Device::CreateRenderTarget(int width, int height, ETextureType, EFormat format, int arraySize,
                                    ETargetFlags flags, EAccessFlags access, EMultiSampleType samples,
                                    int quality, const vec4<float>& /*clearColor*/) {
    // The braces fill the description by position, and its order is not that of the parameters:
    // samples and quality come before arraySize. Since quality and arraySize are both int,
    // swapping them would still compile. The texture type is not passed on; RenderTarget asks
    // IsCube() when it makes its storage.
    const TargetDescription description{width, height, format, samples, quality, arraySize, flags, access};
    return WithStorage(new RenderTarget(this, description));
}

ATarget* Device::CreateDepthStencilTarget(int width, int height, EFormat format, EMultiSampleType samples,
                                          int quality, int arraySize, ETargetFlags flags, EAccessFlags access,
                                          bool paging, float /*clearDepth*/, std::uint8_t /*clearStencil*/) {
    // In contrast to a colour target, `paging` is handed on as well. The clear values are not
    // read.
    const TargetDescription description{width,     height, format, samples, quality,
                                        arraySize, flags,  access, paging};
    return WithStorage(new RenderTarget(this, description));
}

ASwapChain* Device::CreateSwapChain(ACreationParameters* parameters) {
    return parameters ? WithStorage(new SwapChain(this, *parameters)) : nullptr;
}

ASwapChain* Device::CreateSwapChain(void* window, int width, int height, EFormat format,
                                    EMultiSampleType samples, int quality) {
    // These parameters end with this call, so nothing that outlives it may point to them.
    ACreationParameters parameters =
        BackEndSwapChain::ParametersFor(*this, window, width, height, format, samples, quality);
    return CreateSwapChain(&parameters);
}

// Copies the levels and slices that both rasters have, and leaves any further ones of the
// destination as they were. A failure part of the way leaves the earlier levels copied.
bool Device::CopyRaster(IBaseRaster* source, IBaseRaster* destination) {
    Image* const from = ImageOwner::ActiveImageOf(source);
    Image* const to = ImageOwner::ActiveImageOf(destination);
    // The image tests must stay in front: a null raster has a null image, so they also guard the
    // calls to Format() below.
    if (!from || !to || from->Desc().size != to->Desc().size ||
        !ValidateTargetFormats(source->Format(), destination->Format())) {
        return false;
    }
    // With 10 levels and 1 slice in the source, and 1 level and 6 slices in the destination, one
    // copy is made: level 0 of slice 0.
    for (int slice = 0; slice < std::min(from->Desc().slices, to->Desc().slices); ++slice) {
        for (int level = 0; level < std::min(from->Desc().levels, to->Desc().levels); ++level) {
            // A raster copied to itself makes no copy and succeeds, since OpenGL leaves
            // overlapping copies undefined.
            if (from != to && !from->CopyTo({level, slice}, from->SizeOf(level), *to, {level, slice})) {
                return false;
            }
        }
    }
    return true;
}

bool Device::CopyRasterRegion(IBaseRaster* source, int sourceSubresource, const vec3<int>& sourceMin,
                              const vec3<int>& sourceMax, IBaseRaster* destination,
                              int destinationSubresource, const vec3<int>& destinationMin) {
    // The base class judges the request before either raster is brought back to the device.
    if (!AVirtualDevice::CopyRasterRegion(source, sourceSubresource, sourceMin, sourceMax, destination,
                                          destinationSubresource, destinationMin)) {
        return false;
    }
    Image* const from = ImageOwner::ActiveImageOf(source);
    Image* const to = ImageOwner::ActiveImageOf(destination);
    const auto read = RegionOf(from, sourceSubresource, sourceMin);
    const auto written = RegionOf(to, destinationSubresource, destinationMin);
    if (!read || !written) {
        return false;
    }
    // sourceMax lies one past the region: from (4, 4, 0) to (12, 8, 1) is 8 by 4 by 1, so a flat
    // image needs a z of 1 in sourceMax.
    const vec3<int> size = sourceMax - sourceMin;
    // A region with no extent along some axis succeeds without a copy, but only after both
    // subresource numbers have been checked.
    return std::min({size.x, size.y, size.z}) == 0 || from->CopyTo(*read, size, *to, *written);
}

} // namespace Vyr::Devices::OpenGL
