#include "fragments/library/StageNames.h"
#include "support/FragmentSweep.h"

namespace Vyr::Test {

INSTANTIATE_TEST_SUITE_P(Texture, FragmentSweep, testing::ValuesIn(SweepCases(TextureFragmentNames())),
                         SweepCaseName);

} // namespace Vyr::Test
