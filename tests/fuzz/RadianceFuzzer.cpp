/*
 * Reads the input as a file through the EXR handler, starting from sample Radiance files.
 */
#include "fuzz/FuzzTarget.h"
#include "textures/SampleImages.h"
#include "vyr/textures/images/EXRHandler.h"

namespace Vyr::Fuzz {

void ReadInput(std::string_view input) {
    Devices::EXRHandler().ReadFromFile(AsFile(input).c_str());
}

std::vector<std::string> Seeds() {
    return Test::SampleRadianceFiles();
}

} // namespace Vyr::Fuzz
