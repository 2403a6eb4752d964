#pragma once

#include "textures/images/Image.h"

namespace Vyr::Devices {

/// Reads and writes OpenEXR files. No exception of OpenEXR's gets out: each one answers false.
class VyrEXRImage : public VyrImage {
public:
    bool ReadSize(std::FILE* file) override;
    bool ReadImage(std::FILE* file) override;
    /// Writes a colour image as float channels, with PIZ compression or, when lossy, DWAB.
    bool WriteImage(std::FILE* file, unsigned flags) override;

private:
    bool ReadChannels(std::FILE* file);
    bool ReadLuminanceChroma(std::FILE* file);

    bool mIsLuminanceChroma = false;
};

} // namespace Vyr::Devices
