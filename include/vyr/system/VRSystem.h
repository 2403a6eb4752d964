#pragma once

#include "vyr/foundation/Object.h"
#include "vyr/objects/List.h"
#include "vyr/objects/math/Vector.h"

#include <cstdint>

// What a virtual-reality plug-in implements. The library only creates the system by its class name
// (`Sys::CreateVRSystem`) and carries the graphics interface to the device (`ACreationParameters`).

namespace Vyr::Devices {

class ATarget;
enum class EStereoActiveEye;

enum class EVRDeviceType { HeadMountedDisplay, Controller, Tracker };

struct ControllerState {
    std::uint64_t StateWord0 = 0;
    std::uint64_t StateWord1 = 0;
    _ArrayList<vec2<float>> Axes;
    _ArrayList<float> Values;
};

/// The tracked devices. Each query fills its output and answers true when the plug-in knows the answer.
class VYR_DEVICES_API AVRDevices : public ARefCounted, public NetObjectCountImpl<AVRDevices> {
public:
    VYR_COUNTED_OBJECT(AVRDevices)

    /// Reads the poses and the controllers for the coming frame.
    virtual bool Update() = 0;

    virtual bool GetDeviceIDs(EVRDeviceType, _ArrayList<std::uint64_t>& /*deviceIds*/) { return false; }
    virtual bool GetControllerState(std::uint64_t /*deviceId*/, ControllerState&) { return false; }
    virtual bool GetDeviceTransformMatrix(std::uint64_t /*deviceId*/, ADevMatrix&, bool /*leftHanded*/) {
        return false;
    }
    virtual bool GetHMDTransformMatrix(std::uint64_t /*deviceId*/, ADevMatrix&, bool /*leftHanded*/) {
        return false;
    }
    virtual bool GetEyeViewMatrix(EStereoActiveEye, ADevMatrix&, bool /*leftHanded*/) { return false; }
    virtual bool GetEyeProjMatrix(EStereoActiveEye, float /*nearPlane*/, float /*farPlane*/, ADevMatrix&,
                                  bool /*leftHanded*/) {
        return false;
    }
};

/// What a back-end needs to present to the headset.
class VYR_DEVICES_API AVRGraphics : public ARefCounted, public NetObjectCountImpl<AVRGraphics> {
public:
    VYR_COUNTED_OBJECT(AVRGraphics)

    /// In pixels, for each eye.
    virtual vec2<int> RecommendedTargetSize() const = 0;
    virtual bool Submit(EStereoActiveEye eye, ATarget* image) = 0;

protected:
    ~AVRGraphics() override = default;
};

class VYR_DEVICES_API AVRSystem : public IPlugInObject,
                                  public ARefCounted,
                                  public NetObjectCountImpl<AVRSystem> {
public:
    VYR_COUNTED_OBJECT(AVRSystem)

    /// False when there is no headset.
    virtual bool Initialize() = 0;
    virtual void Shutdown() = 0;

    virtual AVRDevices* TrackedDevices() = 0;
    virtual AVRGraphics* Graphics() = 0;

protected:
    ~AVRSystem() override = default;
};

} // namespace Vyr::Devices
