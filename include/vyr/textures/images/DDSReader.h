#pragma once

#include "vyr/foundation/Fwd.h"
#include "vyr/objects/KString.h"
#include "vyr/objects/OS.h"
#include "vyr/textures/images/DDSFormat.h"

#include <cstdint>
#include <optional>

namespace Vyr::Devices {

struct ImageDescription;

/// Reads a DDS file level by level, from the largest down. It neither converts nor decompresses pixels, and
/// reports failure by return value only.
class VYR_DEVICES_API DDSReader {
public:
    /// Whether the file begins as a DDS file does.
    static bool IsDdsFile(const KString& fileName);

    /// Opens a file and reads its header. False, with no file open, for one that is malformed or whose pixels
    /// would need converting, and for an extended header that names no dimension or a one-dimensional
    /// texture of several rows.
    bool Load(const KString& fileName);

    EFormat Format() const;
    /// Whether the file's pixels can be taken as `format` without conversion.
    bool IsCompatibleWithFormat(EFormat format) const;
    ETextureType TextureType() const;
    int Width() const { return static_cast<int>(mHeader.width); }
    int Height() const { return static_cast<int>(mHeader.height); }
    int Depth() const;
    int Mipmaps() const;

    /// Reads the next level, whose size the caller gives; of a cube, all six faces of it. The description's
    /// data size is that of one face, and its format is filled in only when it is unknown.
    /// The caller frees the result with `Delete`. Null when the file does not hold the level.
    [[nodiscard]] IMemoryWrapper<void>* Load(ImageDescription& description, int width, int height, int depth);
    /// Steps over the next level, whose number the caller gives. Always true.
    bool SkipMipLevel(int level);

private:
    bool ReadHeaders();
    /// False for an extended header whose dimension is unknown, or one-dimensional with more than one row.
    bool HasKnownDimension() const;
    bool IsThreeDimensional() const;
    std::uint32_t DXGIFormat() const;
    std::optional<std::uint64_t> LevelSize(int level) const;
    bool CalculateFaceSize();

    OS::File mFile;
    DDSHeader mHeader{};
    std::optional<DDSHeaderDX10> mHeaderDX10;
    std::uint64_t mFileSize = 0;
    std::uint64_t mPosition = 0; ///< Of the next level of the first face.
    std::uint64_t mFaceSize = 0; ///< With all its levels.
};

} // namespace Vyr::Devices
