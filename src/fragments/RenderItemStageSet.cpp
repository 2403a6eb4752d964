// The shader stage set that a render item may hold of its own, attached under its name.

#include "vyr/draw/RenderItem.h"
#include "vyr/fragments/ShaderStageSet.h"

namespace Vyr::Devices {
namespace {

UString* StageSetAttachment() {
    return VYR_NAME(L"ShaderStageSet");
}

} // namespace

ShaderStageSet* RenderItem::LocalShaderStageSet() const {
    return static_cast<ShaderStageSet*>(Attached(EFlag::HasStageSet, StageSetAttachment()));
}

void RenderItem::LocalShaderStageSet(ShaderStageSet* stages) {
    Attach(EFlag::HasStageSet, StageSetAttachment(), stages);
}

} // namespace Vyr::Devices
