#include "opengl/RememberedCast.h"

#include <gtest/gtest.h>

#include <vector>

namespace Vyr::Test {
namespace {

using Devices::OpenGL::RememberedCast;

struct Raster {
    virtual ~Raster() = default;
};
struct Owner {
    virtual ~Owner() = default;
    int image = 0;
};
struct Texture : Raster, Owner {};
struct Foreign : Raster {};
// Two raster subobjects, at different offsets from the owner.
struct Left : Raster {
    int left = 0;
};
struct Right : Raster {
    int right = 0;
};
struct Twice : Left, Right, Owner {};
struct Extra : Foreign, Owner {};
struct Last : Owner, Raster {};

// Each cast must give what dynamic_cast gives, for more kinds than the cast remembers, again and again.
TEST(RememberedCast, AnswersAsADynamicCast) {
    Texture texture;
    Foreign foreign;
    Twice twice;
    Extra extra;
    Last last;
    const std::vector<Raster*> rasters = {
        &texture, &foreign, static_cast<Left*>(&twice), static_cast<Right*>(&twice), &extra, &last, nullptr};
    for (int round = 0; round < 3; ++round) {
        for (Raster* raster : rasters) {
            EXPECT_EQ(RememberedCast<Owner>(raster), dynamic_cast<Owner*>(raster));
            EXPECT_EQ(RememberedCast<Owner>(raster), dynamic_cast<Owner*>(raster));
        }
    }
}

} // namespace
} // namespace Vyr::Test
