// The one table of the advanced material's names, filled once per process.

#include "vyr/materials/AdvancedMaterialNames.h"

#include "vyr/objects/UString.h"

#include <mutex>

namespace Vyr::Devices {

namespace AdvancedMaterialName {
#define VYR_AM_ACCESSOR(entry, text)                  \
    UString* entry() {                                \
        static UString* const name = Intern(L##text); \
        return name;                                  \
    }
VYR_AM_NAMES(VYR_AM_ACCESSOR)
#undef VYR_AM_ACCESSOR
} // namespace AdvancedMaterialName

namespace {

AdvancedMaterialNameTable gTable;

} // namespace

void InitializeAdvancedMaterialNames() {
    // Readers wait for the whole table, not only for its guard.
    static std::once_flag filled;
    std::call_once(filled, [] {
#define VYR_AM_FILL(entry, text) gTable.entry = AdvancedMaterialName::entry();
        VYR_AM_NAMES(VYR_AM_FILL)
#undef VYR_AM_FILL
    });
}

const AdvancedMaterialNameTable& AdvancedMaterialNames() {
    return gTable;
}

} // namespace Vyr::Devices
