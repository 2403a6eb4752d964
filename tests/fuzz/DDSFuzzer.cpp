/*
 * Loads the input as a DDS image, then asks the same reader for the pixels of each mip level in
 * turn. A level that yields nothing is skipped explicitly before the next is asked for.
 */
#include "fuzz/FuzzTarget.h"
#include "textures/SampleImages.h"
#include "vyr/system/ImageHandler.h"
#include "vyr/textures/images/DDSReader.h"

#include <algorithm>

namespace Vyr::Fuzz {

using namespace Devices;

void ReadInput(std::string_view input) {
    DDSReader reader;
    if (!reader.Load(AsFile(input))) {
        return;
    }
    for (int level = 0; level < reader.Mipmaps(); ++level) {
        // Halves a side once per level but stops at 1: a 16x2 image at level 3 asks for 2x1.
        const auto shrink = [level](int side) { return std::max(side >> level, 1); };
        ImageDescription description;
        const AutoPtr<IMemoryWrapper<void>> pixels =
            reader.Load(description, shrink(reader.Width()), shrink(reader.Height()), shrink(reader.Depth()));
        if (!pixels) {
            reader.SkipMipLevel(level);
        }
    }
}

std::vector<std::string> Seeds() {
    return Test::SampleDDSFiles();
}

} // namespace Vyr::Fuzz
