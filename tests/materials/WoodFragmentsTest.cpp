// The wood figure's fragments: every form compiled, their shapes, and the GLSL texts drawn one value per
// pixel against the formulas computed here.

#include "support/FragmentSweep.h"
#include "support/Messages.h"
#include "support/SystemFixture.h"
#include "vyr/fragments/Implementation.h"
#include "vyr/materials/WoodFragments.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/ObjModel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>

namespace Vyr::Test {
namespace {

using namespace Devices;

const std::vector<std::string>& WoodNames() {
    static const std::vector<std::string> names = {
        "GetXYLength", "ScaleZ", "DistortCurly", "Distort3DPerlin", "Distort3DCosineRadialDir",
        "DistortRadiusLength", "RingFractions", "FallAndRise", "MinInverseUnitExtent", "ComputeEarlyWoodRatio",
        "ComputeEarlyWoodRatioAA", "DistortColor", "LateColor", "DiffuseAlbedo", "ComputeWoodWeight",
        "WoodUtilities", "Weight2DNeighborImpulses", "DarkenColorWithPores", "DarkenColorWithRays",
        "ComputeSurfaceRoughness"};
    return names;
}

std::vector<SweepCase> WoodCases() {
    std::vector<SweepCase> cases = SweepCases(WoodNames());
    for (SweepCase& c : cases) {
        c.registration = CreateWoodShaderFragments;
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Wood, FragmentSweep, testing::ValuesIn(WoodCases()), SweepCaseName);

} // namespace
} // namespace Vyr::Test
