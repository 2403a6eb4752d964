// PNG and JPEG files, and the conversion and resampling of whatever a DDS file claims to hold.

#include "fuzz/FuzzTarget.h"
#include "images/ImageHandler.h"
#include "textures/SampleImages.h"

namespace Vyr::Fuzz {

using namespace Devices;

void ReadInput(std::string_view input) {
    ImageDescription description;
    const AutoPtr<IMemoryWrapper<void>> pixels =
        ImageHandler().LoadImage(description, AsFile(input), 5, 3, 1, EFORMAT_B8G8R8A8);
}

std::vector<std::string> Seeds() {
    std::vector<std::string> seeds;
    for (const auto& files : {Test::SamplePNGFiles(), Test::SampleJPEGFiles(), Test::SampleDDSFiles()}) {
        seeds.insert(seeds.end(), files.begin(), files.end());
    }
    return seeds;
}

} // namespace Vyr::Fuzz
