/*
 * Loads OpenEXR and Radiance HDR files into one buffer of four floats per pixel, and saves that
 * buffer as OpenEXR. The first bytes of a file, not its name, choose the image class that does the
 * reading; the handler then widens single-channel images, cleans the values and takes over the
 * pixels. `mWidth`, `mHeight` and `mPixels` are replaced together, by a successful read or by
 * `setFromBuffer`. OpenEXR's thread count is shared by the whole process and guarded by a lock.
 */
#include "vyr/textures/images/EXRHandler.h"

#include "foundation/NewOrNull.h"
#include "textures/images/EXRImage.h"
#include "textures/images/FileAccess.h"
#include "textures/images/HDRImage.h"
#include "vyr/objects/OS.h"

#include <IlmThread.h>
#include <ImfThreading.h>
#include <ImfVersion.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <mutex>
#include <utility>

namespace Vyr::Devices {
namespace {

constexpr int kChannels = 4;

/// OpenEXR's thread count as this library last set it.
class ThreadCount {
public:
    static ThreadCount& Instance() {
        static ThreadCount instance;
        return instance;
    }

    void Set(int count) {
        const std::lock_guard lock(mMutex);
        Apply(count);
    }

    // Check and change happen under one lock, so a default cannot overwrite a count that another
    // thread is just setting. A chosen count of 0 also counts as chosen.
    void SetDefaultUnlessChosen() {
        const std::lock_guard lock(mMutex);
        if (mCount < 0) {
            Apply(kDefault);
        }
    }

private:
    static constexpr int kDefault = 8;

    void Apply(int count) {
        // Stores the count even where OpenEXR has no threads, and skips the call when nothing
        // changes.
        if (std::exchange(mCount, count) != count && IlmThread::supportsThreads()) {
            Imf::setGlobalThreadCount(count);
        }
    }

    std::mutex mMutex;
    int mCount = -1;
};

/// An empty image of the file's kind; null for any other file and for one that cannot be opened.
std::unique_ptr<VyrImage> ImageForFile(const wchar_t* name) {
    // Zeros make a short or unopened file match neither signature, so the result of the read need
    // not be checked.
    char start[4] = {};
    if (const OS::File file = OS::ufopen(name, "rb")) {
        ReadBytes(file.get(), start, sizeof start);
    }
    if (Imf::isImfMagic(start)) {
        return MakeUnique<VyrEXRImage>();
    }
    if (start[0] == '#' && start[1] == '?') {
        return MakeUnique<VyrHDRImage>();
    }
    return nullptr;
}

float FiniteOrZero(float value) {
    // As whole numbers, the negative floats, the infinities and the NaNs all begin at positive infinity.
    constexpr auto kInfinity = std::bit_cast<std::uint32_t>(std::numeric_limits<float>::infinity());
    const auto bits = std::bit_cast<std::uint32_t>(value);
    // For example, -1.0 has the bits 0xBF800000, above infinity's 0x7F800000, and becomes 0; 1.0
    // is 0x3F800000 and stays.
    return std::bit_cast<float>(bits < kInfinity ? bits : 0);
}

/// Replaces the negative and non-finite values of a colour image by 0.
void Sanitize(VyrImage& image) {
    constexpr std::size_t kGrainPixels = 1 << 16;
    using Range = tbb::blocked_range<std::size_t>;
    // Needs four floats per pixel and rows without gaps, as it walks the image from row 0 as one
    // array. Ranges do not overlap, so the threads need no lock.
    tbb::parallel_for(
        Range(0, image.PixelCount(), kGrainPixels), [pixels = image.Row(0)](const Range& range) {
            float* const end = pixels + range.end() * kChannels;
            for (float* pixel = pixels + range.begin() * kChannels; pixel != end; pixel += kChannels) {
                for (int channel = 0; channel < kChannels; ++channel) {
                    pixel[channel] = FiniteOrZero(pixel[channel]);
                }
            }
        });
}

// Any alpha other than exactly 1 counts, including values above 1.
bool HasTranslucentPixel(const float* pixels, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (pixels[i * kChannels + 3] != 1.0f) {
            return true;
        }
    }
    return false;
}

unsigned WriteFlags(bool lossy, float quality) {
    if (!lossy) {
        return ImageWriteFlags::kLossless;
    }
    // Packs the quality as a logarithm that `VyrEXRImage::WriteImage` undoes: 45 gives 82, which
    // becomes 10^(82/50), about 43.7. A quality of 0 or less gives minus infinity or NaN, fails
    // the range test and is stored as 0, which leaves OpenEXR's own level in place.
    const double level = std::trunc(std::log10(quality) * 50.0);
    const bool fits = level >= 0.0 && level <= ImageWriteFlags::kQualityMask;
    return ImageWriteFlags::kLossy | (fits ? static_cast<unsigned>(level) : 0);
}

} // namespace

EXRHandler::EXRHandler(bool supportsAlpha) : mSupportsAlpha(supportsAlpha) {
    ThreadCount::Instance().SetDefaultUnlessChosen();
}

EXRHandler::~EXRHandler() = default;

void EXRHandler::maxThreads(int count) {
    if (count >= 0) {
        ThreadCount::Instance().Set(count);
    }
}

bool EXRHandler::IsPreferedHandler(const wchar_t* name) {
    ThreadCount::Instance().SetDefaultUnlessChosen();
    return ImageForFile(name) != nullptr;
}

bool EXRHandler::ReadSizeFromFile(const wchar_t* name, int& width, int& height) {
    const std::unique_ptr<VyrImage> image = ImageForFile(name);
    // Opened anew, because `ImageForFile` has closed its own handle and reading must start at the
    // first byte.
    const OS::File file = OS::ufopen(name, "rb");
    if (!image || !file || !image->ReadSize(file.get())) {
        return false;
    }
    width = image->Width();
    height = image->Height();
    return true;
}

// Members change only after every step has succeeded, so a failed read keeps the previous image.
bool EXRHandler::ReadFromFile(const wchar_t* name) {
    std::unique_ptr<VyrImage> image = ImageForFile(name);
    if (!image || !ReadImageFile(*image, name)) {
        return false;
    }
    // The steps below and `WriteToFile` count on four floats per pixel, which a luminance image
    // lacks.
    if (image->PixelType() == EImagePixelType::Float) {
        auto color = MakeUnique<VyrImage>();
        if (!ConvertToRGBAF(*image, *color)) {
            return false;
        }
        image = std::move(color);
    }

    if (!image->ReadsOnlyValidLight()) {
        Sanitize(*image);
    }
    mWidth = image->Width();
    mHeight = image->Height();
    mPixels = image->ReleasePixels();
    return true;
}

bool EXRHandler::WriteToFile(const wchar_t* name, bool lossy, float quality) const {
    if (!mPixels) {
        return false;
    }
    const std::size_t count = static_cast<std::size_t>(mWidth) * mHeight;
    const bool hasAlpha = HasTranslucentPixel(mPixels.get(), count);

    VyrEXRImage image;
    if (!image.Allocate(hasAlpha ? EImagePixelType::RGBAF : EImagePixelType::RGBF, mWidth, mHeight)) {
        return false;
    }
    // Copies four floats per pixel even for `RGBF`, whose pixels keep room for alpha in memory;
    // only the file omits that channel.
    std::copy_n(mPixels.get(), count * kChannels, image.Row(0));
    return WriteImageFile(image, name, WriteFlags(lossy, quality));
}

bool EXRHandler::setFromBuffer(const float* source, int width, int height, bool sourceHasAlpha) {
    // The old pixels go last: they may be the source.
    VyrImage image;
    const bool allocated = source && image.Allocate(EImagePixelType::RGBAF, width, height);
    if (allocated) {
        const int sourceChannels = sourceHasAlpha ? 4 : 3;
        float* pixel = image.Row(0);
        for (std::size_t i = 0; i < image.PixelCount(); ++i, source += sourceChannels, pixel += kChannels) {
            // Set before the copy, so a source with four channels overwrites it and one with three
            // leaves the pixel opaque.
            pixel[3] = 1.0f;
            std::copy_n(source, sourceChannels, pixel);
        }
    }
    mWidth = allocated ? width : -1;
    mHeight = allocated ? height : -1;
    mPixels = image.ReleasePixels();
    return allocated;
}

} // namespace Vyr::Devices
