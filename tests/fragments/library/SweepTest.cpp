/*
 * Sweeps the base fragments, handing over the matrix fragments whose names end in MD as
 * exceptions, each with its reason.
 */
#include "fragments/library/BaseNames.h"
#include "support/FragmentSweep.h"

namespace Vyr::Test {
namespace {

std::vector<SweepCase> BaseCases() {
    std::vector<SweepCase> exceptions;
    // A name left out of this list goes into the sweep without an exception.
    for (const char* matrix :
         {"WorldMD", "WorldIMD", "WorldTMD", "WorldITMD", "WorldViewMD", "WorldViewIMD", "WorldViewTMD",
          "WorldViewITMD", "WorldViewProjMD", "WorldViewProjIMD", "WorldViewProjTMD", "WorldViewProjITMD"}) {
        exceptions.push_back({matrix, "only GLSL has a draw index; the HLSL forms carry the GLSL text"});
    }
    return SweepCases(BaseFragmentNames(), exceptions);
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Base, FragmentSweep, testing::ValuesIn(BaseCases()), SweepCaseName);

} // namespace Vyr::Test
