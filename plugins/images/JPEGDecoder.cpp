#include "images/Decoders.h"
#include "vyr/objects/Scope.h"

#include <csetjmp>
#include <cstdio>

// The headers of libjpeg need <cstdio> before them, and this order.
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

namespace Vyr::Devices {
namespace {

/// Every block of 8 x 8 pixels takes at least one bit.
constexpr std::uint64_t kMaxPixelsPerByte = 8 * 8 * 8;

struct Errors : jpeg_error_mgr {
    std::jmp_buf escape;
};

[[noreturn]] void OnError(j_common_ptr jpeg) {
    std::longjmp(static_cast<Errors*>(jpeg->err)->escape, 1);
}

/// libjpeg only warns when the data ends early, and makes up the rest of the picture.
void OnMessage(j_common_ptr jpeg, int) {
    if (jpeg->err->msg_code == JWRN_JPEG_EOF || jpeg->err->msg_code == JWRN_HIT_MARKER) {
        OnError(jpeg);
    }
}

// libjpeg reports an error by a long jump to here, so nothing in this function may need a destructor.
bool Read(jpeg_decompress_struct& jpeg, std::FILE* file, std::uint64_t fileSize, EDecode what,
          Picture& picture) {
    if (setjmp(static_cast<Errors*>(jpeg.err)->escape)) {
        return false;
    }
    jpeg_create_decompress(&jpeg);
    jpeg_stdio_src(&jpeg, file);
    jpeg_read_header(&jpeg, TRUE);
    if (std::uint64_t{jpeg.image_width} * jpeg.image_height > fileSize * kMaxPixelsPerByte) {
        return false;
    }

    picture.layout.format = EFORMAT_R8G8B8A8_UNORM;
    picture.layout.size = {static_cast<int>(jpeg.image_width), static_cast<int>(jpeg.image_height), 1};
    if (what == EDecode::Header) {
        return true;
    }

    if (!picture.Allocate()) {
        return false;
    }
    jpeg.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&jpeg);
    while (jpeg.output_scanline < jpeg.output_height) {
        auto* row = reinterpret_cast<JSAMPROW>(picture.Row(static_cast<int>(jpeg.output_scanline)));
        jpeg_read_scanlines(&jpeg, &row, 1);
    }
    return jpeg_finish_decompress(&jpeg);
}

} // namespace

bool DecodeJPEG(std::FILE* file, std::uint64_t fileSize, EDecode what, Picture& picture) {
    Errors errors;
    jpeg_decompress_struct jpeg{};
    jpeg.err = jpeg_std_error(&errors);
    errors.error_exit = OnError;
    errors.emit_message = OnMessage;
    const ScopeExit destroy([&] { jpeg_destroy_decompress(&jpeg); });
    return Read(jpeg, file, fileSize, what, picture);
}

} // namespace Vyr::Devices
