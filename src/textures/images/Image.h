#pragma once

#include "vyr/foundation/Fwd.h"
#include "vyr/objects/Memory.h"

#include <cstdint>
#include <cstdio>
#include <memory>

namespace Vyr::Devices {

/// Which float channels of an image hold data.
enum class EImagePixelType { None = 0, Float = 1, RGBF = 2, RGBAF = 3 };

/// The flags of `VyrImage::WriteImage`.
namespace ImageWriteFlags {
constexpr unsigned kQualityMask = 0xFF; ///< 50 x log10 of the lossy compression level; 0 for the default.
constexpr unsigned kLossless = 0x800;
constexpr unsigned kLossy = 0x10000;
} // namespace ImageWriteFlags

/// An uncompressed float image, rows from the top. Each kind of file is a subclass.
///
/// The pixels of both colour types lie four floats apart, so that `EXRHandler` can take the array over
/// instead of copying it. The fourth float of an RGBF pixel is read as 1, and not written.
class VyrImage {
public:
    virtual ~VyrImage() = default;

    /// Reads only as far as the width and the height.
    virtual bool ReadSize(std::FILE*) { return true; }
    virtual bool ReadImage(std::FILE*) { return true; }
    virtual bool WriteImage(std::FILE*, unsigned /*flags*/) { return true; }

    /// Whether `ReadImage` leaves only finite, non-negative values, whatever the file holds.
    virtual bool ReadsOnlyValidLight() const { return false; }

    /// Makes room for the pixels, which it does not clear. False unless the image is between one pixel and
    /// 4 GiB large and the memory is there.
    bool Allocate(EImagePixelType type, std::int64_t width, std::int64_t height);
    std::unique_ptr<float[], VyrDeleter> ReleasePixels() { return std::move(mPixels); }

    EImagePixelType PixelType() const { return mPixelType; }
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    int ChannelCount() const;
    int FloatsPerPixel() const { return mPixelType == EImagePixelType::Float ? 1 : 4; }
    std::size_t PixelCount() const { return static_cast<std::size_t>(mWidth) * mHeight; }
    float* Row(int y) const {
        return mPixels.get() + static_cast<std::size_t>(y) * mWidth * FloatsPerPixel();
    }

protected:
    /// False for a size that `Allocate` would refuse whatever the memory.
    bool SetLayout(EImagePixelType type, std::int64_t width, std::int64_t height);

private:
    EImagePixelType mPixelType = EImagePixelType::None;
    int mWidth = 0;
    int mHeight = 0;
    std::unique_ptr<float[], VyrDeleter> mPixels;
};

/// Stands for the 8-bit image files, which are the image handler's to read.
class VyrLDRImage : public VyrImage {};

bool ReadImageFile(VyrImage& image, const wchar_t* name);
bool WriteImageFile(VyrImage& image, const wchar_t* name, unsigned flags);

/// Makes an opaque RGBAF image from a one-channel or an RGBF one, clamping each value to 0..1.
bool ConvertToRGBAF(const VyrImage& source, VyrImage& destination);

} // namespace Vyr::Devices
