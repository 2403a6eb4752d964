#include "fragments/library/StageNames.h"
#include "support/FragmentSweep.h"

namespace Vyr::Test {

INSTANTIATE_TEST_SUITE_P(Texture, FragmentSweep, testing::ValuesIn(SweepCases(TextureFragmentNames())),
                         SweepCaseName);

INSTANTIATE_TEST_SUITE_P(Transparency, FragmentSweep,
                         testing::ValuesIn(SweepCases(TransparencyFragmentNames(), {})), SweepCaseName);

// The blend fragments' own fragment, and the surface fragment of the textured billboards.
INSTANTIATE_TEST_SUITE_P(Surface, FragmentSweep,
                         testing::Values(SweepCase{"mixColorWithTint"}, SweepCase{"billboard1"}),
                         SweepCaseName);

} // namespace Vyr::Test
