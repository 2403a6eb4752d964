/*
 * Decodes a PNG file to RGBA by way of libpng. DecodePNG owns the libpng structures and Read does
 * the work, so that an error, which jumps back into Read, still returns through DecodePNG and
 * frees them.
 */
#include "images/Decoders.h"
#include "vyr/objects/Scope.h"

#include <png.h>

namespace Vyr::Devices {
namespace {

/// Deflate cannot make more than this many bytes of one.
constexpr std::uint64_t kMaxExpansion = 1032;

// libpng requires that an error handler does not return.
[[noreturn]] void OnError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// libpng reports an error by a long jump to here, so nothing in this function may need a destructor.
bool Read(png_structp png, png_infop info, std::uint64_t fileSize, EDecode what, Picture& picture) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr,
                                -1); // Skips text, profiles and the like.
    png_read_info(png, info);
    const int height = static_cast<int>(png_get_image_height(png, info));
    // Refuses a size that the file cannot hold, before memory is taken for it: 1000 bytes can
    // yield 1,032,000 at most, so 1000 x 1000 pixels of 4 bytes fail.
    if (std::uint64_t{png_get_rowbytes(png, info)} * height > fileSize * kMaxExpansion) {
        return false;
    }

    const bool isDeep = png_get_bit_depth(png, info) == 16;
    picture.layout.format = isDeep ? EFORMAT_R16G16B16A16_UNORM : EFORMAT_R8G8B8A8_UNORM;
    picture.layout.size = {static_cast<int>(png_get_image_width(png, info)), height, 1};
    picture.hasAlpha =
        (png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
    if (what == EDecode::Header) {
        return true;
    }

    // Palettes, grey and tRNS transparency are all expanded, and opaque alpha is added where there
    // is none, so a row ends up with four channels.
    png_set_expand(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFFFF, PNG_FILLER_AFTER);
    png_set_swap(png); // 16-bit samples are stored big-endian.
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // libpng writes whole rows, so its row must be as long as the picture's: 400 bytes for 100
    // pixels of 8 bits a channel.
    if (png_get_rowbytes(png, info) != picture.layout.RowPitch(0) || !picture.Allocate()) {
        return false;
    }
    // An interlaced file takes several passes, each adding pixels to the rows that the earlier
    // ones left.
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < height; ++y) {
            png_read_row(png, reinterpret_cast<png_bytep>(picture.Row(y)), nullptr);
        }
    }
    png_read_end(png, nullptr);
    return true;
}

} // namespace

bool DecodePNG(std::FILE* file, std::uint64_t fileSize, EDecode what, Picture& picture) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    png_infop info = png_create_info_struct(png);
    const ScopeExit destroy([&] { png_destroy_read_struct(&png, &info, nullptr); });
    // Without a read structure there is no info either, so this one test covers both.
    if (!info) {
        return false;
    }
    png_init_io(png, file);
    return Read(png, info, fileSize, what, picture);
}

} // namespace Vyr::Devices
