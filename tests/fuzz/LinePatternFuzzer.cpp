/*
 * Reads the input as a line pattern file and, if that makes a texture, takes the texture through
 * the loss and return of its device.
 */
#include "fuzz/FuzzTarget.h"
#include "fuzz/NullDevice.h"
#include "vyr/geometry/LineStyleHelper.h"
#include "vyr/textures/Texture.h"

namespace Vyr::Fuzz {

void ReadInput(std::string_view input) {
    Objects::AutoPtr<Devices::ASimpleTexture> texture;
    float headerValue = 0;
    if (Utilities::NewLineStyleHelper::CreateLinePatternTexture(&NullDevice(), AsFile(input).c_str(), texture,
                                                                headerValue)) {
        texture->OnDeviceLost();
        texture->OnDeviceRestored();
    }
}

std::vector<std::string> Seeds() {
    // The struct's bytes are the file: 4 for the count, 4 for the header value and 32 for the
    // records, 40 without padding.
    const struct {
        std::int32_t count = 2;
        float headerValue = 10;
        float records[8] = {0, 4, 0, 0, 6, 8, 0, 0};
    } file;
    return {std::string(reinterpret_cast<const char*>(&file), sizeof file)};
}

} // namespace Vyr::Fuzz
