// A host with an effect of its own: one file, compiled once, and three instances with their own values.

#include "common/Canvas.h"
#include "common/Shapes.h"
#include "vyr/draw/RenderCamera.h"
#include "vyr/draw/RenderItem.h"
#include "vyr/effects/EffectInstance.h"
#include "vyr/objects/KString.h"
#include "vyr/system/Sys.h"
#include "vyr/system/caches/CacheAccess.h"

using namespace Vyr;
using namespace Vyr::Devices;
using namespace Vyr::Examples;

namespace {

// Each call makes an instance of its own, so the three knots share one effect yet keep separate
// values. The values are found by name, so both names must match parameters that the effect
// declares.
AutoPtr<EffectInstance> NewToon(IRenderEffect& effect, const vec3<float>& paint, int bands) {
    const AutoPtr<EffectInstance> instance = effect.NewInstance();
    ParameterValues& values = instance->Values();
    values.Value(values.Parameters().IndexOfName(Intern(L"Paint")), paint);
    values.Value(values.Parameters().IndexOfName(Intern(L"Bands")), bands);
    return instance;
}

void Paint(ADrawContext& context) {
    AVirtualDevice* device = &context.VirtualDevice();
    const KString file = KString().Add(EXAMPLES_FOLDER, "/toon.vyrfx");
    const AutoPtr<IRenderEffect> effect = AcquireEffect(device, Intern(L"Toon"), file);
    if (!effect) {
        return; // The system has reported why.
    }

    // The view is 6.6 by 2.2 units, the same 3 to 1 shape as the 900 by 300 picture, so the knots
    // are not stretched. Change one and the other must follow.
    const AutoPtr<ARenderCamera> camera =
        new ARenderCamera(new SharedMatrix(ADevMatrix::LookAtMatrix({0, 0, -4}, {0, 0, 0}, {0, 1, 0})),
                          new SharedMatrix(ADevMatrix::ComputeOrthoProjection(6.6f, 2.2f, 1, 8, true)));
    camera->Activate(context);

    const AutoPtr<RenderItem> item = new RenderItem;
    item->RenderGeometry(Tessellate(*device, 240, 24, Trefoil));
    const vec3<float> paints[] = {{1, 0.45f, 0.3f}, {0.45f, 0.85f, 0.5f}, {0.4f, 0.65f, 1}};
    // One item serves all three draws: its look and matrix are replaced before each. i = 0, 1, 2
    // gives 2, 4 and 8 bands at x = -2.1, 0 and 2.1.
    for (int i = 0; i < 3; ++i) {
        item->EffectInst(NewToon(*effect, paints[i], 2 << i));
        item->WorldMatrix(new SharedMatrix(Translation({2.1f * static_cast<float>(i - 1), 0, 0, 0})));
        item->Draw(context, true);
    }
}

} // namespace

int main(int argc, char** argv) {
    // Leave most of the machine to the rest of the program.
    Sys::CPUMemoryLimitPercent(0.25f);
    Sys::GPUMemoryLimitPercent(0.5f);
    return PaintPicture(argc, argv, {900, 300}, {0.93f, 0.94f, 0.96f, 1}, Paint);
}
