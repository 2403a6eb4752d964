/*
 * Creates textures from caller data, maps their surfaces and refills them after a device loss,
 * with storage and transfers left to a back-end. Initialize picks a size the device takes,
 * Describe checks and records it, Allocate makes the storage, and WriteInitialData uploads the top
 * level of each slice and has the lower ones generated. A restored texture takes the same upload
 * path with data from its callback, so the original size and resize state recorded at creation
 * must still hold then.
 */
#include "common/textures/BackEndTexture.h"

#include "vyr/system/DeviceCaps.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/textures/FormatConvertor.h"
#include "vyr/textures/MappableRaster.h"
#include "vyr/textures/images/ImageHandlerHelper.h"

#include <algorithm>
#include <cstring>

namespace Vyr::Devices {
namespace {

using enum ETextureResult;

/// Opens the sizing rule, which a device keeps for its back-end, to that back-end's textures.
struct DeviceSizing : AVirtualDevice {
    using AVirtualDevice::ResizeTextureDimension;
};

// The two pitches may differ. Bytes between the end of a row and the next stay untouched in the
// destination.
void CopyRows(const std::byte* from, std::size_t fromPitch, std::byte* to, std::size_t toPitch,
              std::size_t rowBytes, std::size_t rows) {
    for (std::size_t row = 0; row < rows; ++row) {
        std::memcpy(to + row * toPitch, from + row * fromPitch, rowBytes);
    }
}

} // namespace

/// Maps a copy of one surface, and writes it back when it is unmapped.
class BackEndTexture::Mapping : public AMappableRaster {
public:
    Mapping(BackEndTexture& texture, int index) : AMappableRaster(&texture, index, nullptr) {}
    // Destroying a mapping that is still open writes its changes back. The qualified name makes
    // plain that no override of a derived class is called from here.
    ~Mapping() override { Mapping::Unmap(); }

    void* Map(EAccessFlags access, int* rowPitch, int* slicePitch) override {
        // A surface that is already mapped gives null, so the first pointer stays valid until
        // Unmap.
        if (mTexels || !Texture().DeviceObject()) {
            return nullptr;
        }
        const TextureLayout layout = Texture().Layout();
        Bytes texels = AllocateBytes(layout.SurfaceBytes(SubTextureIndex()));
        // WriteDiscard skips the read and leaves the buffer unset, so the caller has to write the
        // whole surface. Other kinds of access see the present pixels.
        if (!texels || (access != EAccessFlags::WriteDiscard &&
                        !Texture().ReadSubTexture(SubTextureIndex(), texels.get()))) {
            return nullptr;
        }

        if (rowPitch) {
            *rowPitch = static_cast<int>(layout.RowPitch(SubTextureIndex()));
        }
        if (slicePitch) {
            *slicePitch = static_cast<int>(layout.SlicePitch(SubTextureIndex()));
        }
        mWritesBack = access != EAccessFlags::Read;
        // Stored last, so a failed Map leaves the mapping closed and can be tried again.
        mTexels = std::move(texels);
        return mTexels.get();
    }

    void Unmap() override {
        // Changes are dropped if the texture can no longer give its storage. The reset below
        // closes the mapping on that path and after a read.
        if (mTexels && mWritesBack && Texture().DeviceObject()) {
            Texture().WriteBack(SubTextureIndex(), std::move(mTexels));
        }
        mTexels.reset();
    }

private:
    // The cast holds because the constructor accepts no other kind of parent.
    BackEndTexture& Texture() const { return static_cast<BackEndTexture&>(*ParentTexture()); }

    Bytes mTexels;
    bool mWritesBack = false;
};

ETextureResult BackEndTexture::HandOver(ETextureResult result, BackEndTexture* texture,
                                        AutoPtr<ASimpleTexture>& out) {
    // After a failure the caller's pointer keeps what it held.
    if (result == Success) {
        out = texture;
    }
    return result;
}

TextureLayout BackEndTexture::Layout() const {
    return {mFormat, {mWidth, mHeight, mDepth}, MipLevels(), ArraySlices()};
}

vec2<int> BackEndTexture::FitToDevice(const TextureAttribute& attribute) const {
    vec2<int> fitted(attribute.width, attribute.height);
    // Volumes and compressed images keep their size, so FitImage is not asked to scale them.
    if (attribute.type == ETextureType::Volume ||
        AFormatConvertor::IsBlockCompressedFormat(attribute.format)) {
        return fitted;
    }
    // The name is reached through DeviceSizing, but the pointer's type belongs to AVirtualDevice,
    // so it can be called on any device.
    constexpr auto resize = &DeviceSizing::ResizeTextureDimension;
    (VirtualDevice()->*resize)(attribute.format, attribute.type, fitted, 0, fitted);
    if (attribute.type == ETextureType::Texture1D) {
        // The sizing rule may change the height as well, and a 1D texture must stay one texel
        // high.
        fitted.y = 1;
    }
    return fitted;
}

ETextureResult BackEndTexture::Describe(const TextureAttribute& attribute) {
    const bool isCube = attribute.type == ETextureType::Cube;
    const vec3<int> size(attribute.width, attribute.height,
                         attribute.type == ETextureType::Volume ? attribute.depth : 1);
    // A limit below 1, as for an axis the type does not use, is raised to 1 so that the size of 1
    // set for it passes.
    const vec3<int> limits = Max(VirtualDevice()->Caps()->TextureSizeLimits(attribute.type), vec3<int>(1));
    // This test comes before the first member is written, so a bad size leaves the texture as it
    // was. An unsupported format is found after the members are set, because it is judged from the
    // layout.
    if (Clamp(size, vec3<int>(1), limits) != size || attribute.mipLevels < 0 ||
        (isCube && size.x != size.y)) {
        return InvalidArgument;
    }

    mWidth = size.x;
    mHeight = size.y;
    mDepth = size.z;
    mFormat = attribute.format;
    mUsage = attribute.usage;
    mAccess = attribute.access;
    TextureType(attribute.type);
    const int fullChain = CalcMipLevels(mWidth, mHeight, mDepth);
    // Asking for more levels than exist is cut down: 8 by 8 texels have 4 levels, so a request for
    // 6 gives 4.
    MipLevels(attribute.mipLevels == TextureAttribute::kFullMipChain
                  ? fullChain
                  : std::min(attribute.mipLevels, fullChain));
    ArraySlices(isCube                                           ? kCubeFaces
                : attribute.type == ETextureType::Texture2DArray ? std::max(attribute.arraySize, 1)
                                                                 : 1);
    OriginalWidth(mWidth);
    OriginalHeight(mHeight);
    HasAlpha(AFormatConvertor::IsAlphaFormat(mFormat) || AFormatConvertor::IsBlockCompressedFormat(mFormat));
    return Layout().BytesPerBlock() > 0 ? Success : UnsupportedFormat;
}

bool BackEndTexture::Allocate() {
    // Frees the old storage before making the new, so the two do not exist side by side and
    // CreateStorage starts from nothing.
    DisposeResource();
    if (!CreateStorage()) {
        return false;
    }
    mHasStorage = true;
    mMemoryShare.Set(Layout().TotalBytes());
    // Changes with each new storage, even when size and format stay the same.
    ++mLoadStamp;
    State(State() | EResourceState::Valid);
    return true;
}

ETextureResult BackEndTexture::Initialize(const TextureAttribute& attribute, const void* data,
                                          EResizeMethod resize) {
    const vec2<int> imageSize(attribute.width, attribute.height);
    if (imageSize.x <= 0 || imageSize.y <= 0) {
        return InvalidArgument;
    }
    // Without data there is no image to fit, so the requested size is kept and merely checked in
    // Describe.
    const vec2<int> size = data && resize != EResizeMethod::KeepSize ? FitToDevice(attribute) : imageSize;
    TextureAttribute fitted = attribute;
    fitted.width = size.x;
    fitted.height = size.y;
    if (data && AFormatConvertor::IsBlockCompressedFormat(attribute.format)) {
        fitted.mipLevels = 1; // Lower levels cannot be derived from blocks.
    }
    if (const ETextureResult result = Describe(fitted); result != Success) {
        return result;
    }

    if (size != imageSize) {
        // Padding works only if the new size is at least as large on both axes. An image of 100 by
        // 60 in 128 by 64 can be padded; one that must shrink on either axis is scaled even when
        // padding was asked for.
        const bool pads = resize == EResizeMethod::Pad && Max(size, imageSize) == size;
        mResizeState = pads ? EResizeState::Padded : EResizeState::Scaled;
        // Users of the padding method take the two sizes for the part of the texture that the image covers.
        if (pads || resize != EResizeMethod::Pad) {
            OriginalWidth(imageSize.x);
            OriginalHeight(imageSize.y);
        }
    }

    const std::size_t tightPitch = TextureLayout{mFormat, {imageSize, 1}}.RowPitch(0);
    // A pitch of 0, or one smaller than a row needs, is replaced by the tight pitch. Rows of 40
    // bytes with a pitch of 64 keep 64.
    const std::size_t rowPitch = std::max<std::size_t>(std::max(attribute.rowPitch, 0), tightPitch);
    // The storage must exist before the upload. Both failures are answered with the same result.
    if (!Allocate() ||
        (data && !WriteInitialData(static_cast<const std::byte*>(data), imageSize, rowPitch))) {
        return UnsupportedFormat;
    }
    return Success;
}

bool BackEndTexture::WriteInitialData(const std::byte* data, const vec2<int>& imageSize,
                                      std::size_t rowPitch) {
    const TextureLayout layout = Layout();
    // An image of the right size and pitch is uploaded straight from the caller's memory.
    // Otherwise one buffer is made and used again for each slice.
    const bool isReady = imageSize == layout.size.xy() && rowPitch == layout.RowPitch(0);
    const Bytes fitted = isReady ? nullptr : AllocateBytes(layout.SurfaceBytes(0));
    const vec3<int> imageBlocks = TextureLayout{mFormat, {imageSize, mDepth}}.SurfaceBlocks(0);

    // Steps over a whole image, counted in rows of blocks: 10 texels in 4-texel blocks make 3
    // rows. Slices must follow each other in data without a gap.
    for (int slice = 0; slice < layout.slices; ++slice, data += rowPitch * imageBlocks.y * imageBlocks.z) {
        if (!isReady && !(fitted && FitImage(data, imageSize, rowPitch, fitted.get()))) {
            return false;
        }
        if (!WriteSubTexture(SubTextureIndex(0, slice, layout.mipLevels), isReady ? data : fitted.get())) {
            return false;
        }
    }
    // Generated after every slice has its top level, since the lower levels are made from it.
    return layout.mipLevels == 1 || GenerateMipMaps();
}

bool BackEndTexture::FitImage(const std::byte* image, const vec2<int>& imageSize, std::size_t rowPitch,
                              std::byte* fitted) const {
    const TextureLayout layout = Layout();
    if (mResizeState == EResizeState::Scaled) {
        return Utilities::ImageHandlerHelper::ResampleImage(
            image, imageSize, static_cast<int>(rowPitch), mFormat, Utilities::EImageFilterType::Mitchell,
            fitted, layout.size.xy(), static_cast<int>(layout.RowPitch(0)));
    }
    const TextureLayout source{mFormat, {imageSize, mDepth}};
    // Clears the border that padding leaves. This path also serves an image of the right size
    // whose pitch differs, which then just has its rows packed.
    std::memset(fitted, 0, layout.SurfaceBytes(0));
    // The slices of a volume follow each other without a gap, so all their rows are copied as one
    // run.
    CopyRows(image, rowPitch, fitted, layout.RowPitch(0), source.RowPitch(0),
             static_cast<std::size_t>(source.SurfaceBlocks(0).y) * mDepth);
    return true;
}

void* BackEndTexture::DeviceObject(bool activate, bool, bool) {
    if (activate && !Activate()) {
        return nullptr;
    }
    return mHasStorage ? NativeObject() : nullptr;
}

AMappableRaster* BackEndTexture::FaceRaster(int subTextureIndex) {
    const bool exists = subTextureIndex >= 0 && subTextureIndex < Layout().SurfaceCount();
    // Copies no pixels yet; that waits for Map.
    return exists ? new Mapping(*this, subTextureIndex) : nullptr;
}

bool BackEndTexture::OnDeviceLost() {
    // Storage is given up only when a callback can supply the pixels again.
    if (DeviceRestoredCallback()) {
        DisposeResource();
    }
    return true;
}

bool BackEndTexture::OnDeviceRestored() {
    // Having nothing to restore counts as success, so a texture without a callback does not fail
    // here.
    if (mHasStorage || !IsActivated() || !DeviceRestoredCallback()) {
        return true;
    }
    const vec2<int> imageSize(OriginalWidth(), OriginalHeight());
    // The callback fills the image at its original size, tightly packed, with one level and all
    // slices. WriteInitialData then fits it as it did at creation.
    const TextureLayout image{mFormat, {imageSize, mDepth}, 1, ArraySlices()};
    const Bytes data = AllocateBytes(image.TotalBytes());
    // The order is fixed: the storage is made before the callback runs, and its data is uploaded
    // only if it reports success.
    return data && Allocate() && DeviceRestoredCallback()(this, image.TotalBytes(), data.get()) &&
           WriteInitialData(data.get(), imageSize, image.RowPitch(0));
}

bool BackEndTexture::OnDeviceDispose() {
    DisposeResource();
    return true;
}

void BackEndTexture::DisposeResource() {
    // Clearing the flag first keeps a second call from releasing again, as Allocate calls this
    // even when there is no storage.
    if (std::exchange(mHasStorage, false)) {
        ReleaseStorage();
    }
    mMemoryShare.Set(0);
}

} // namespace Vyr::Devices
