#pragma once

#include "platform/SwitchableGraphics.h"

namespace Vyr::Devices {

/// Finds out which adapter of a laptop with switchable AMD graphics the driver runs this process on; the
/// operating system's statistics describe the other one as often as not.
///
/// Alone in the system it reports failure by throwing `std::runtime_error`, which `SelectForProcess` catches.
class VYR_DEVICES_API PowerXpressQuery {
public:
    enum class EGpuChoice { Discrete = 1, Integrated = 2 };

    /// All but the choice is 0 or empty when no adapter fits it.
    struct Selection {
        EGpuChoice choice = EGpuChoice::Integrated;
        int adapterIndex = 0;
        std::string name;
        int vendor = 0;
        std::int64_t memory = 0;
    };

    /// Throws on a machine without switchable graphics.
    PowerXpressQuery();
    PowerXpressQuery(const PowerXpressQuery&) = delete;
    PowerXpressQuery& operator=(const PowerXpressQuery&) = delete;

    const Selection& SelectAdapter();

    /// What the process-wide query selects. Null when it fails, after which the machine is not asked again.
    static const Selection* SelectForProcess();

    /// Drops the process-wide query and the memory of its failure, before the machine is replaced.
    static void ForgetMachine();

private:
    /// The display library's session, which also ends when the constructor throws after beginning it.
    struct AdlSession {
        std::shared_ptr<Platform::AdlLibrary> library;

        Platform::AdlLibrary* operator->() const { return library.get(); }
        ~AdlSession() { library->DestroyControl(); }
    };

    static std::shared_ptr<Platform::AdlLibrary> LoadAdl();
    static std::shared_ptr<Platform::PowerLibrary> LoadPowerLibrary();
    static std::string ProcessFileName();
    static bool IsInHitList(std::string_view fileName, const std::vector<std::string>& list);

    std::optional<EGpuChoice> ListedChoice(std::string_view fileName) const;
    std::optional<unsigned> PowerSetting() const;
    EGpuChoice ApplicationGpuAffinity(std::string_view fileName) const;
    const Platform::AdlAdapter* FindDiscreteAdapter(EGpuChoice choice) const;

    AdlSession mAdl;
    std::shared_ptr<Platform::PowerLibrary> mPower;
    std::vector<Platform::AdlAdapter> mAdapters;
    std::vector<const Platform::AdlAdapter*> mActiveAdapters;
    Selection mSelected;
};

} // namespace Vyr::Devices
