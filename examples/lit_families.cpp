// The material families side by side on a floor: a basic, an advanced, a metal and a wood patch, lit by a
// spot light whose shadow a floating tile casts across them, by a bluish point light at the left, and by a
// downlight whose IES profile narrows its beam to a warm pool on the advanced patch. The scene is
// common/LitFamilies.cpp, which the tests draw and measure; lit_scene.cpp shows the families in one file.

#include "common/Canvas.h"
#include "common/LitFamilies.h"
#include "vyr/lights/LightingMode.h"
#include "vyr/objects/UString.h"

using namespace Vyr;
using namespace Vyr::Devices;
using namespace Vyr::Examples;

int main(int argc, char** argv) {
    return PaintPicture(
        argc, argv, {kFamiliesWidth, kFamiliesHeight}, vec4<float>(0.05f, 0.05f, 0.07f, 1),
        [](ADrawContext& context) {
            LitFamilies scene(context.VirtualDevice(), true, true);
            // A profile read from a file has no web texture until it makes one for the
            // device; without it the light gives nothing.
            const AutoPtr<IESLightingMode> profile =
                new IESLightingMode(Intern(KString().Add(EXAMPLES_FOLDER, "/downlight.ies").View()));
            if (profile->GenerateTexture(&context.VirtualDevice())) {
                const AutoPtr<PhotometricLight> downlight = new PhotometricLight(
                    Intern(L"downlight"), profile, AutoPtr<ALightShape>(new PointLightShape));
                downlight->LightPosition(vec3<float>(-0.5f, 1.6f, 0.25f), static_cast<ALocale*>(nullptr));
                downlight->LightDirection({0, -1, 0});
                downlight->LightColor({1.0f, 0.85f, 0.6f});
                downlight->LightIntens(2.0f);
                scene.Photometric(downlight);
            }
            scene.Draw(context);
        });
}
