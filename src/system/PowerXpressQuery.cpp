/*
 * Works out which adapter the driver gives this process by asking the AMD display library and the
 * Windows power settings, both loaded when the query is built. The constructor takes the adapter
 * list and keeps pointers to its active entries. SelectAdapter then gets a choice from the
 * process's file name, first from the driver's two lists and otherwise from the power setting and
 * the application's profile, and turns that choice into an adapter. Helpers report failure by
 * throwing, and SelectForProcess turns a runtime_error into null and stops asking until
 * ForgetMachine is called.
 */
#include "system/PowerXpressQuery.h"

#include "foundation/NewOrNull.h"
#include "vyr/foundation/Fwd.h"
#include "vyr/objects/Text.h"

#include <algorithm>
#include <stdexcept>

namespace Vyr::Devices {

using Platform::AdlAdapter;
using Platform::Machine;

namespace {

constexpr int kDynamicScheme = 2;

// The driver's lists of the applications that it has assigned to either adapter.
constexpr int kDiscreteHitList = 2;
constexpr int kIntegratedHitList = 3;

// The power scheme's setting for switchable graphics, and the two of its values that matter.
constexpr std::string_view kGraphicsSubgroup = "E276E160-7CB0-43C6-B20B-73F5DCE39954";
constexpr std::string_view kGraphicsSetting = "A1662AB2-9D34-4E53-BA8B-2639B9E20857";
constexpr unsigned kForcePowerSaving = 0;
constexpr unsigned kMaximizePerformance = 3;

constexpr std::uint8_t kHighPerformanceAffinity = 2;

// The one query that SelectForProcess shares across the process. It is built on first use, and
// enabled turns false at the first failure, so later calls return null without touching the
// libraries.
struct ProcessWideQuery {
    bool enabled = true;
    std::unique_ptr<PowerXpressQuery> query;
} gProcessWide;

void Require(bool condition, const char* failure) {
    if (!condition) {
        throw std::runtime_error(failure);
    }
}

} // namespace

// Only active adapters are asked for their scheme, and one of them in another scheme fails the
// whole construction. Having no active adapter passes here and throws later, in
// FindDiscreteAdapter.
PowerXpressQuery::PowerXpressQuery()
    : mAdl{LoadAdl()}, mPower(LoadPowerLibrary()), mAdapters(mAdl->Adapters()) {
    Require(!mAdapters.empty(), "No adapters installed in the system");
    for (const AdlAdapter& adapter : mAdapters) {
        if (mAdl->IsActive(adapter.index)) {
            Require(mAdl->CurrentScheme(adapter.index) == kDynamicScheme,
                    "The system is not in PowerExpress mode");
            // These pointers lead into mAdapters, so that vector must not grow, shrink or be
            // reassigned after this loop.
            mActiveAdapters.push_back(&adapter);
        }
    }
}

std::shared_ptr<Platform::AdlLibrary> PowerXpressQuery::LoadAdl() {
    // 64-bit processes find ADL under the first name; 32-bit ones on 64-bit Windows need the
    // second.
    auto adl = Machine::Current().OpenAdl("atiadlxx.dll");
    if (!adl) {
        adl = Machine::Current().OpenAdl("atiadlxy.dll");
    }
    Require(adl != nullptr, "Can't load ADL library");

    for (const char* symbol :
         {"ADL_Main_Control_Create", "ADL_Main_Control_Destroy", "ADL_Adapter_NumberOfAdapters_Get",
          "ADL_Adapter_Active_Get", "ADL_Adapter_AdapterInfo_Get", "ADL_PowerXpress_AncillaryDevices_Get",
          "ADL_PowerXpress_Scheme_Get", "ADL_ApplicationProfiles_ProfileOfAnApplication_Search",
          "ADL_ApplicationProfiles_HitLists_Get"}) {
        Require(adl->Exports(symbol), "Can't load ADL export");
    }
    Require(adl->Exports("ADL_Adapter_MemoryInfo_Get"), "Can't load ADL export - ADL_Adapter_MemoryInfo_Get");
    // Creating the control comes last because the session that destroys it exists only once this
    // function has returned. A throw from any check above therefore leaves no control behind.
    Require(adl->CreateControl(), "Can't initialize ADL");
    return adl;
}

std::shared_ptr<Platform::PowerLibrary> PowerXpressQuery::LoadPowerLibrary() {
    auto power = Machine::Current().OpenPowerLibrary("powrprof.dll");
    Require(power != nullptr, "Can't load powrprof library");
    for (const char* symbol : {"PowerGetActiveScheme", "PowerReadACValueIndex", "PowerReadDCValueIndex"}) {
        Require(power->Exports(symbol), "Can't load powrprof export");
    }
    return power;
}

// The reference leads to mSelected, which the next call overwrites. When no adapter fits, the
// choice is still set while the other fields keep their defaults, because mSelected is cleared
// first.
const PowerXpressQuery::Selection& PowerXpressQuery::SelectAdapter() {
    const std::string fileName = ProcessFileName();
    const std::optional<EGpuChoice> listed = ListedChoice(fileName);

    mSelected = {};
    mSelected.choice = listed ? *listed : ApplicationGpuAffinity(fileName);
    if (const AdlAdapter* adapter = FindDiscreteAdapter(mSelected.choice)) {
        mSelected.adapterIndex = adapter->index;
        mSelected.name = adapter->name;
        mSelected.vendor = adapter->vendor;
        mSelected.memory = mAdl->MemorySize(adapter->index);
    }
    return mSelected;
}

const PowerXpressQuery::Selection* PowerXpressQuery::SelectForProcess() {
    if (!gProcessWide.enabled) {
        return nullptr;
    }
    try {
        if (!gProcessWide.query) {
            gProcessWide.query = MakeUnique<PowerXpressQuery>();
        }
        // The pointer leads into the shared query, so it is good only until ForgetMachine destroys
        // that query. Exceptions other than runtime_error pass through and leave the query
        // enabled.
        return &gProcessWide.query->SelectAdapter();
    } catch (const std::runtime_error&) {
        gProcessWide.enabled = false;
        return nullptr;
    }
}

void PowerXpressQuery::ForgetMachine() {
    // Assigning a fresh value destroys the old query, which ends its display library session, and
    // sets enabled back to true.
    gProcessWide = {};
}

std::string PowerXpressQuery::ProcessFileName() {
    const auto [path, error] = Machine::Current().ProcessPath();
    if (!path) {
        throw std::runtime_error("Can't get current process file name. Error code : " + NumberText(error));
    }
    const std::size_t separator = path->find_last_of("/\\");
    Require(separator != std::string::npos, "Can't get current process file name.");
    // For "C:\Games\demo.exe" the last separator is at 8, so the result is "demo.exe".
    return path->substr(separator + 1);
}

// Both names are cut to 64 characters before they are compared, so a longer file name still
// matches an entry that holds only its first 64. Shorter names are compared whole.
bool PowerXpressQuery::IsInHitList(std::string_view fileName, const std::vector<std::string>& list) {
    constexpr std::size_t kListedLength = 64;
    return std::ranges::any_of(list, [&](std::string_view listed) {
        return EqualsNoCase(fileName.substr(0, kListedLength), listed.substr(0, kListedLength));
    });
}

/// Nothing unless exactly one of the driver's two lists names the application.
std::optional<PowerXpressQuery::EGpuChoice> PowerXpressQuery::ListedChoice(std::string_view fileName) const {
    const auto integrated = mAdl->HitList(kIntegratedHitList);
    const auto discrete = mAdl->HitList(kDiscreteHitList);
    // Equal answers mean that the application is in both lists or in neither. Either way the lists
    // decide nothing, as when one can't be read, and SelectAdapter falls back on
    // ApplicationGpuAffinity.
    if (!integrated || !discrete || IsInHitList(fileName, *integrated) == IsInHitList(fileName, *discrete)) {
        return std::nullopt;
    }
    return IsInHitList(fileName, *discrete) ? EGpuChoice::Discrete : EGpuChoice::Integrated;
}

// Reads the value for mains or for battery, whichever the machine runs on now, so the answer can
// change between two calls.
std::optional<unsigned> PowerXpressQuery::PowerSetting() const {
    const std::optional<std::string> scheme = mPower->ActiveScheme();
    if (!scheme) {
        return std::nullopt;
    }
    // A status that fails without an error number counts as running on battery.
    const auto [line, error] = Machine::Current().PowerLine();
    if (line ? *line == Platform::EPowerLine::Unknown : error != 0) {
        return std::nullopt;
    }
    return mPower->ReadValueIndex(line == Platform::EPowerLine::Mains, *scheme, kGraphicsSubgroup,
                                  kGraphicsSetting);
}

PowerXpressQuery::EGpuChoice PowerXpressQuery::ApplicationGpuAffinity(std::string_view fileName) const {
    const std::optional<unsigned> setting = PowerSetting();
    // Forced power saving settles the matter before any profile is read. An empty setting equals
    // neither constant, so it goes on with integrated as the default.
    if (setting == kForcePowerSaving) {
        return EGpuChoice::Integrated;
    }

    bool discrete = setting == kMaximizePerformance;
    // A profile that is found replaces the default altogether. With setting 3 and a profile whose
    // PXGPUAffinity is 1, or which lacks that property, the result is Integrated; without a
    // profile it would be Discrete.
    if (const auto profile = mAdl->ApplicationProfile(fileName, "PXDynamic")) {
        const auto affinity = std::ranges::find(*profile, "PXGPUAffinity", &Platform::ProfileProperty::name);
        discrete = affinity != profile->end() && affinity->value == kHighPerformanceAffinity;
    }
    return discrete ? EGpuChoice::Discrete : EGpuChoice::Integrated;
}

/// The integrated adapter drives the display, so it is the active one; the discrete one is its partner.
const AdlAdapter* PowerXpressQuery::FindDiscreteAdapter(EGpuChoice choice) const {
    Require(!mActiveAdapters.empty(), "No active adapters");
    if (choice == EGpuChoice::Integrated) {
        return mActiveAdapters.front();
    }
    for (const AdlAdapter* active : mActiveAdapters) {
        const auto partners = mAdl->AncillaryDevices(active->index);
        Require(partners.has_value(), "Can't get the list of ancillary devices for one of the adapters");
        // An adapter without partners, or whose first partner has its own address, leads to no
        // second adapter, so the next active one is tried.
        if (partners->empty() || partners->front() == active->address) {
            continue;
        }
        const auto partner = std::ranges::find(mAdapters, partners->front(), &AdlAdapter::address);
        if (partner != mAdapters.end()) {
            return &*partner;
        }
    }
    return nullptr;
}

} // namespace Vyr::Devices
