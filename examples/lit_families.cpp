// The material families side by side on a floor: a basic, an advanced, a gold metal and a wood patch, lit by
// a spot light from above whose shadow a floating tile casts, softly edged, across the advanced and the metal
// patch, by a bluish point light at the left, and by a downlight whose IES profile narrows its beam to a warm
// pool on the floor in front of the basic and the advanced patch. The floor is of the advanced material; the
// pool stops at the basic patch, which takes no photometric light. The scene is common/LitFamilies.cpp, which
// the tests draw and measure; lit_scene.cpp shows the families in one file.

#include "common/Canvas.h"
#include "common/LitFamilies.h"

using namespace Vyr;
using namespace Vyr::Devices;
using namespace Vyr::Examples;

int main(int argc, char** argv) {
    return PaintPicture(argc, argv, {kFamiliesWidth, kFamiliesHeight}, vec4<float>(0.05f, 0.05f, 0.07f, 1),
                        [](ADrawContext& context) {
                            LitFamilies scene(context.VirtualDevice(), true, true);
                            scene.Photometric(LitFamilies::Downlight(context.VirtualDevice(),
                                                                     EXAMPLES_FOLDER L"/downlight.ies"));
                            scene.Draw(context);
                        });
}
