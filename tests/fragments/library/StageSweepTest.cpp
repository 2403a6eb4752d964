#include "fragments/library/StageNames.h"
#include "support/FragmentSweep.h"

namespace Vyr::Test {

INSTANTIATE_TEST_SUITE_P(Texture, FragmentSweep, testing::ValuesIn(SweepCases(TextureFragmentNames())),
                         SweepCaseName);

INSTANTIATE_TEST_SUITE_P(Transparency, FragmentSweep,
                         testing::ValuesIn(SweepCases(TransparencyFragmentNames(), {})), SweepCaseName);

// The blend fragments' own fragment, the surface fragment of the textured billboards, and the edge index.
INSTANTIATE_TEST_SUITE_P(Surface, FragmentSweep,
                         testing::Values(SweepCase{"mixColorWithTint"}, SweepCase{"billboard1"},
                                         SweepCase{"Nm4f"}),
                         SweepCaseName);

} // namespace Vyr::Test
