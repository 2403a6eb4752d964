#include <gmock/gmock.h>
#include <tbb/global_control.h>

int main(int argc, char** argv) {
#ifdef __SANITIZE_THREAD__
    // The installed oneTBB is not instrumented and gives false reports, so only the tests' own threads race.
    const tbb::global_control oneThread(tbb::global_control::max_allowed_parallelism, 1);
#endif
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
