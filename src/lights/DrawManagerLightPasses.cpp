// The draws of a render item that add its lights in several passes: the draw manager's job that the lights
// split, so it stands with them.

#include "draw/DrawSteps.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/lights/LightSet.h"

namespace Vyr::Devices {

void DrawLightPassesOf(ADrawContext& context, const EffectInstance& instance, void (*draw)(void*),
                       void* user) {
    GraphicScheme& scheme = context.ActiveGraphicScheme();
    if (!scheme.UnlimitedLightEnable()) {
        draw(user);
        return;
    }
    LightSeparator separator;
    if (!separator.InitLightPasses(&scheme, &instance)) {
        draw(user);
        return;
    }
    const float unlitScale = context.UnlitScale();
    for (; !separator.Terminated(); separator.NextPass()) {
        if (separator.BeginPass(context.VirtualDevice())) {
            context.UnlitScale(unlitScale * separator.UnlitScale());
            draw(user);
            separator.EndPass();
        }
    }
    context.UnlitScale(unlitScale);
}

} // namespace Vyr::Devices
