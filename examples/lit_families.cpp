// The material families side by side on a floor: a basic, an advanced, a metal and a wood patch, lit by a
// spot light whose shadow a floating tile casts across them, and by a bluish point light at the left.

#include "common/Canvas.h"
#include "common/LitFamilies.h"

using namespace Vyr;
using namespace Vyr::Devices;
using namespace Vyr::Examples;

int main(int argc, char** argv) {
    return PaintPicture(argc, argv, {kFamiliesWidth, kFamiliesHeight}, vec4<float>(0.05f, 0.05f, 0.07f, 1),
                        [](ADrawContext& context) {
                            LitFamilies scene(context.VirtualDevice(), true, true);
                            scene.Draw(context);
                        });
}
