#pragma once

// The AMD display library and the Windows power schemes, as far as the switchable-graphics query needs them.

#include "platform/Machine.h"

namespace Vyr::Platform {

struct PciAddress {
    int bus = 0;
    int device = 0;
    int function = 0;

    bool operator==(const PciAddress&) const = default;
};

struct AdlAdapter {
    int index = 0; ///< By which the library knows it.
    PciAddress address;
    int vendor = 0;
    std::string name;
};

struct ProfileProperty {
    std::string name;
    std::uint8_t value = 0; ///< The first byte.
};

/// An operation that answers nothing has failed. What the library allocates has been copied and freed.
class AdlLibrary {
public:
    virtual ~AdlLibrary() = default;

    virtual bool Exports(std::string_view symbol) = 0;

    virtual bool CreateControl() = 0;
    virtual void DestroyControl() = 0;

    virtual std::vector<AdlAdapter> Adapters() = 0;
    virtual bool IsActive(int adapter) = 0;
    virtual std::int64_t MemorySize(int adapter) = 0;

    /// The switching scheme that is in force.
    virtual std::optional<int> CurrentScheme(int adapter) = 0;

    /// The adapters that the driver pairs with this one.
    virtual std::optional<std::vector<PciAddress>> AncillaryDevices(int adapter) = 0;

    /// The file names of the applications on one of the driver's lists.
    virtual std::optional<std::vector<std::string>> HitList(int list) = 0;
    virtual std::optional<std::vector<ProfileProperty>> ApplicationProfile(std::string_view fileName,
                                                                           std::string_view area) = 0;
};

/// Schemes, subgroups and settings are named by the text of their identifiers.
class PowerLibrary {
public:
    virtual ~PowerLibrary() = default;

    virtual bool Exports(std::string_view symbol) = 0;

    virtual std::optional<std::string> ActiveScheme() = 0;

    /// The setting's value on mains power (the AC index), or else on battery (the DC index).
    virtual std::optional<unsigned> ReadValueIndex(bool onMains, std::string_view scheme,
                                                   std::string_view subgroup, std::string_view setting) = 0;
};

} // namespace Vyr::Platform
