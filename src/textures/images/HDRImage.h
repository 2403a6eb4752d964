#pragma once

#include "textures/images/Image.h"

#include <optional>
#include <string>
#include <string_view>

namespace Vyr::Devices {

/// Reads a Radiance RGBE file (Ward, "Real Pixels", Graphics Gems II) as an RGBF image.
///
/// Gamma and exposure are recorded but not applied, and the pixels stay in the order of the file.
class VyrHDRImage : public VyrImage {
public:
    bool ReadSize(std::FILE* file) override;
    bool ReadImage(std::FILE* file) override;
    bool ReadsOnlyValidLight() const override { return true; }

    const std::string& ProgramType() const { return mProgramType; }
    /// The header's last comment line, whole.
    const std::string& Comment() const { return mComment; }
    float Gamma() const { return mGamma.value_or(1.0f); }
    float Exposure() const { return mExposure.value_or(1.0f); }

private:
    bool ReadHeader(std::FILE* file);
    bool ParseResolution(std::string_view line);

    std::string mProgramType;
    std::string mComment;
    std::optional<float> mGamma;
    std::optional<float> mExposure;
};

} // namespace Vyr::Devices
