#pragma once

#include "vyr/foundation/Object.h"

#include <cstdint>
#include <map>

namespace Vyr::Devices {

class AParameter;
class IParameterActivationTarget;

/// How often a constant buffer changes, as the marker at the front of its name says.
enum class eUpdateFrequency : int {
    Frame = 0,       ///< "_VYR_FRAME"
    Scene = 1,       ///< "_VYR_SCENE"
    FrameLocale = 2, ///< "_VYR_FRAMELOC"
    Effect = 3,      ///< "_VYR_EFFECT"
    Object = 4,      ///< "_VYR_OBJ"
    Custom = 5,      ///< "_VYR_CUSTOM"
};

/// A named group of parameters that a back-end uploads as one block. The `ConstantsCache` makes it and shares
/// it among a device's effects. It holds no device memory and has no lock.
class VYR_DEVICES_API AConstantBuffer : public ARefCounted {
public:
    ~AConstantBuffer() override;

    int CurObjectCount() const override { return 0; }

    /// The hash of the buffer's name.
    std::uint32_t GetHash() const { return HashCodeOf(mName); }
    eUpdateFrequency GetFrequency() const { return mFrequency; }

    /// Holds the parameter under the hash of its name; ignored when that hash is taken.
    void Add(AParameter* parameter);
    /// Null when no parameter's name has that hash.
    AParameter* Get(const UString* name) const { return Find(HashCodeOf(name)); }
    AParameter* Get(const char* name) const;

    /// Hands every dirty single number, vector and matrix to the cache's proxy target, in the order of their
    /// hashes. Arrays are skipped, and the dirty marks stay.
    void Apply() const;

    /// The back-end's own.
    void* Data() const { return mData; }
    void Data(void* data) { mData = data; }

private:
    friend class ConstantsCache;

    AConstantBuffer(const char* name, eUpdateFrequency frequency);
    AParameter* Find(std::uint32_t hash) const;

    std::map<std::uint32_t, AutoPtr<AParameter>> mParameters;
    UString* mName;
    eUpdateFrequency mFrequency;
    IParameterActivationTarget* mTarget = nullptr;
    void* mData = nullptr;
};

} // namespace Vyr::Devices
