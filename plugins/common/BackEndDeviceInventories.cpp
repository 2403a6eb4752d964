#include "common/BackEndDevice.h"
#include "vyr/geometry/MultiDrawIndirectInventory.h"
#include "vyr/geometry/MultiDrawInventory.h"

namespace Vyr::Devices {
namespace {

/// Our devices read the records where the base class keeps them.
class PlainInventory final : public AMultiDrawInventory {
public:
    PlainInventory(AVirtualDevice* device, bool indexed) : AMultiDrawInventory(device, indexed) {}
};

} // namespace

AMultiDrawInventory* BackEndDevice::NewMultiDrawInventory(bool indexed) {
    return new PlainInventory(this, indexed);
}

AMultiDrawIndirectInventory* BackEndDevice::NewMultiDrawIndirectInventory(bool indexed) {
    return new AMultiDrawIndirectInventory(this, indexed);
}

} // namespace Vyr::Devices
