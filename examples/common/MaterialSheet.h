#pragma once

#include "vyr/draw/DrawContext.h"
#include "vyr/effects/EffectInstance.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/geometry/SimpleMesh.h"
#include "vyr/lights/LightProperties.h"

#include <array>
#include <vector>

namespace Vyr::Examples {

/// A ball for each material whose effect the system generates from its settings, in a row; a sheet of such
/// rows shows the materials under different lights.
class MaterialSheet {
public:
    static constexpr int kMaterials = 6;
    static constexpr const char* kNames[kMaterials] = {"matte advanced", "glossy advanced", "glazing",
                                                       "metal",          "layered",         "wood"};
    static constexpr float kSpacing = 2.2f;
    static constexpr int kCellPixels = 160;

    /// A white light from the upper left, in front.
    static std::vector<Devices::BasicLightValues> KeyLight();
    /// `count` lights around the view axis, each of its own hue at `share` of full brightness. A pass takes
    /// up to eight lights; in unlimited-light mode more lights are drawn in more passes.
    static std::vector<Devices::BasicLightValues> ColoredLights(int count, float share);

    MaterialSheet(Devices::AVirtualDevice& device, int rows);

    /// How the row's scheme takes its lights: one pass, a pass per group of lights, or one loop over them.
    enum class LightMode { OnePass, UnlimitedLight, ManyLight };

    /// Row 0 is at the top. The balls have grey surroundings without lights, or with `surrounded`.
    void DrawRow(Devices::ADrawContext& context, int row,
                 const std::vector<Devices::BasicLightValues>& lights, LightMode mode = LightMode::OnePass,
                 bool surrounded = false);

    /// Looks at all the rows from the front.
    void ActivateCamera(Devices::ADrawContext& context) const;

private:
    Devices::AVirtualDevice& mDevice;
    int mRows;
    Objects::AutoPtr<Devices::SimpleMesh> mBall;
    /// Without surroundings, and with grey ones for the row without lights.
    std::array<Objects::AutoPtr<Devices::EffectInstance>, kMaterials> mLooks, mSurroundedLooks;
};

} // namespace Vyr::Examples
