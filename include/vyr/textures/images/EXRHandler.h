#pragma once

#include "vyr/foundation/Fwd.h"
#include "vyr/objects/Memory.h"

#include <memory>

namespace Vyr::Devices {

/// Reads OpenEXR and Radiance files into float RGBA pixels, rows from the top, and writes OpenEXR files.
///
/// A file's kind is told by its first bytes, not by its name. Failures are reported by return value only.
/// One thread at a time may use a handler.
class VYR_DEVICES_API EXRHandler {
public:
    explicit EXRHandler(bool supportsAlpha = true);
    EXRHandler(const EXRHandler&) = delete;
    EXRHandler& operator=(const EXRHandler&) = delete;
    virtual ~EXRHandler();

    /// Sets the size of OpenEXR's process-wide thread pool, which is 8 unless this is called. A negative
    /// count is ignored.
    static void maxThreads(int count);
    /// Whether the file is of a kind that this class reads.
    static bool IsPreferedHandler(const wchar_t* name);
    /// Finds the size of the image in a file without decoding it.
    static bool ReadSizeFromFile(const wchar_t* name, int& width, int& height);

    /// Negative and non-finite values become 0; a one-channel image becomes grey and is also limited to 1.
    /// A file that cannot be read leaves the pixels as they were.
    bool ReadFromFile(const wchar_t* name);
    /// Writes alpha only when some pixel is not opaque. `quality` is the DWA compression level of a lossy
    /// file: greater is smaller, and below 1 gives OpenEXR's default.
    bool WriteToFile(const wchar_t* name, bool lossy, float quality) const;
    /// Copies pixels of four floats, or of three without alpha. A failure leaves the handler empty.
    bool setFromBuffer(const float* source, int width, int height, bool sourceHasAlpha);

    /// Null while the handler is empty, and the width and the height are then -1.
    const float* internalBuffer() const { return mPixels.get(); }
    int width() const { return mWidth; }
    int height() const { return mHeight; }
    bool supportsAlpha() const { return mSupportsAlpha; }

private:
    std::unique_ptr<float[], VyrDeleter> mPixels;
    int mWidth = -1;
    int mHeight = -1;
    bool mSupportsAlpha;
};

} // namespace Vyr::Devices
