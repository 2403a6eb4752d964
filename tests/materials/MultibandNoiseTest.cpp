// The multiband noise fragments: registered as the wood graphs expect, and every form compiled.

#include "support/FragmentSweep.h"
#include "vyr/fragments/Implementation.h"
#include "vyr/materials/WoodFragments.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/ObjModel.h"

namespace Vyr::Test {
namespace {

using namespace Devices;

std::vector<SweepCase> NoiseCases() {
    std::vector<SweepCase> cases = SweepCases({"Perlin_MultibandInoise", "Perlin_MultibandInoise_3F"});
    for (SweepCase& c : cases) {
        c.registration = CreateMultibandNoiseShaderFragments;
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(MultibandNoise, FragmentSweep, testing::ValuesIn(NoiseCases()), SweepCaseName);

} // namespace
} // namespace Vyr::Test
