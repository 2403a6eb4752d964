// The parameter values whose classes belong to areas above this one: cameras, graphic schemes and meshes.

#include "effects/parameters/CellRules.h"
#include "vyr/draw/RenderCamera.h"
#include "vyr/effects/parameters/Parameter.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/geometry/SimpleMesh.h"

namespace Vyr::Devices {

using CameraCell = CountedListCell<IRenderCamera, CameraList>;

const CellRules& CameraCellRules() {
    return CameraCell::kRules;
}

const CellRules& LightingCellRules() {
    return CountedCell<GraphicScheme>::kRules;
}

const CellRules& SimpleMeshCellRules() {
    return CountedCell<SimpleMesh>::kRules;
}

IRenderCamera* AParameter::AsCamera() const {
    // Array size 0 marks a single camera held in the cell itself; for an array, the plain getter
    // reads entry 0.
    return mCellArraySize == 0 ? Cell<IRenderCamera>() : AsCameraArray(0);
}

void AParameter::AsCamera(IRenderCamera* camera) {
    mCellArraySize == 0 ? SetObject(EType::Camera, camera) : AsCameraArray(0, camera);
}

IRenderCamera* AParameter::AsCameraArray(int entry) const {
    // The type and size are tested first, so that mCell is read as a camera list only when it
    // holds one; otherwise the answer is null.
    return mType == EType::Camera && mCellArraySize > 0 ? CameraCell::Entry(mCell, entry) : nullptr;
}

void AParameter::AsCameraArray(int entry, IRenderCamera* camera) {
    // A write that fails one of these tests is dropped silently, before the list is touched.
    const bool writable = mType == EType::Camera && mCellArraySize > 0 && !IsReadOnly() && IsExternalValue();
    // The parameter is marked changed only when SetEntry returns true.
    if (writable && CameraCell::SetEntry(mCell, entry, camera)) {
        MarkChanged();
    }
}

} // namespace Vyr::Devices
