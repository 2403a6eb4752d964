// A device of the newer back-ends makes effects from files and restores the active one, and so reaches up
// to the effects.

#include "vyr/system/VirtualDeviceNextGen.h"

#include "vyr/effects/RenderEffect.h"
#include "vyr/objects/KString.h"

namespace Vyr::Devices {

AFXEffect* VirtualDeviceNextGen::NewFXEffect(const KString& file, const ShaderMacro* macros, int macroCount) {
    return NewFXEffect(file, KString(), macros, macroCount);
}

void VirtualDeviceNextGen::FinishCommands(EFinishCommandOptions options, ADrawContext& context) {
    IRenderEffect* effect = ActiveEffect();
    FinishCommands(options);
    if (effect && !ActiveEffect()) {
        effect->Restore(context, false);
    }
}

} // namespace Vyr::Devices
