// The areas stand in tiers, and an include points only down them. Where an area must call one above it, the
// call sits in a door file of the table below, whose first comment says why.

#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace Vyr::Test {
namespace {

namespace fs = std::filesystem;

struct Tier {
    std::string_view area;
    int level;
};

/// From the bottom up, as docs/architecture.md draws them.
constexpr std::array kTiers{
    Tier{"objects", 0}, Tier{"platform", 0},  Tier{"foundation", 1}, Tier{"system", 2},
    Tier{"states", 3},  Tier{"textures", 4},  Tier{"buffers", 5},    Tier{"effects", 5},
    Tier{"draw", 6},    Tier{"geometry", 7},  Tier{"mesh", 8},       Tier{"selection", 8},
    Tier{"proctex", 8}, Tier{"fragments", 9}, Tier{"lights", 10},    Tier{"materials", 11},
};

/// The source files that may include from a higher area.
constexpr std::array<std::string_view, 48> kDoors{
    "src/buffers/dynamic/DynamicBufferPool.cpp",
    "src/draw/DrawContext.cpp",
    "src/draw/DrawManagerStandardDraw.cpp",
    "src/draw/immediate/Batches.cpp",
    "src/effects/RenderEffectActivation.cpp",
    "src/effects/builtin/StockEffects.cpp",
    "src/effects/builtin/UnlitEffect.cpp",
    "src/effects/builtin/layered/LayeredEffectInstance.cpp",
    "src/effects/parameters/ConeTracingParameters.cpp",
    "src/effects/parameters/DrawStateParameters.cpp",
    "src/effects/parameters/EnvironmentParameters.cpp",
    "src/effects/parameters/LightParameters.cpp",
    "src/effects/parameters/SceneObjectCells.cpp",
    "src/effects/parameters/TransformParameters.cpp",
    "src/fragments/MaterialInstanceEffects.cpp",
    "src/fragments/compiler/CompilePath.cpp",
    "src/geometry/PartSelection.cpp",
    "src/geometry/SimpleMeshSelection.cpp",
    "src/geometry/symbols/SymbolSetSelection.cpp",
    "src/mesh/utilities/EdgeData.cpp",
    "src/states/ExtendedStateSetter.cpp",
    "src/system/Statistics.cpp",
    "src/system/SysDevices.cpp",
    "src/system/SysHigherAreas.cpp",
    "src/system/caches/BufferCache.cpp",
    "src/system/caches/CacheManagerContents.cpp",
    "src/system/caches/ConstantsCache.cpp",
    "src/system/caches/EffectAccess.cpp",
    "src/system/caches/EffectCache.cpp",
    "src/system/caches/EffectCacheFragments.cpp",
    "src/system/caches/EffectCacheSteps.h",
    "src/system/caches/EffectInstanceCache.cpp",
    "src/system/caches/FormatCache.cpp",
    "src/system/caches/IESCache.cpp",
    "src/system/caches/IESCacheAtlas.cpp",
    "src/system/caches/LightCache.cpp",
    "src/system/caches/TargetCache.cpp",
    "src/system/caches/TextureAccess.cpp",
    "src/system/caches/TextureCacheFiles.cpp",
    "src/system/caches/TextureRequest.h",
    "src/system/caches/ThreadSpecificContextPool.cpp",
    "src/system/device/DeviceCaps.cpp",
    "src/system/device/VirtualDevice.cpp",
    "src/system/device/VirtualDeviceChecks.cpp",
    "src/system/device/VirtualDeviceHigherAreas.cpp",
    "src/system/device/VirtualDeviceNextGen.cpp",
    "src/textures/MappableRaster.cpp",
    "src/textures/TextureInstance.cpp",
};

std::optional<int> LevelOf(std::string_view area) {
    const auto found =
        std::find_if(kTiers.begin(), kTiers.end(), [&](const Tier& t) { return t.area == area; });
    return found == kTiers.end() ? std::nullopt : std::optional<int>(found->level);
}

struct Include {
    std::string file;   ///< From the top of the project.
    std::string target; ///< As written.

    friend std::ostream& operator<<(std::ostream& out, const Include& include) {
        return out << include.file << " -> " << include.target;
    }
};

/// The area of an include path, whether exported ("vyr/draw/X.h") or private ("draw/X.h").
std::string_view AreaOfTarget(std::string_view target) {
    if (target.starts_with("vyr/")) {
        target.remove_prefix(4);
    }
    const std::size_t slash = target.find('/');
    return slash == std::string_view::npos ? std::string_view() : target.substr(0, slash);
}

/// Every include of a file under src/<area>/ or include/vyr/<area>/ that points to a higher area.
std::vector<Include> UpwardIncludes() {
    static const std::regex kInclude(R"(^\s*#\s*include\s*["<]([^">]+)[">])");
    const fs::path root(VYR_SOURCE_DIR);
    std::vector<Include> found;
    for (const fs::path& top : {root / "src", root / "include" / "vyr"}) {
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(top)) {
            if (!entry.is_regular_file()) {
                continue;
            }
            const std::string area = fs::relative(entry.path(), top).begin()->string();
            const std::optional<int> level = LevelOf(area);
            if (!level) {
                continue;
            }
            std::ifstream in(entry.path());
            std::smatch match;
            for (std::string line; std::getline(in, line);) {
                if (!std::regex_search(line, match, kInclude)) {
                    continue;
                }
                const std::string target = match[1];
                const std::string_view targetArea = AreaOfTarget(target);
                const std::optional<int> targetLevel = LevelOf(targetArea);
                if (targetLevel && *targetLevel > *level) {
                    found.push_back({fs::relative(entry.path(), root).generic_string(), target});
                }
            }
        }
    }
    std::sort(found.begin(), found.end(), [](const Include& a, const Include& b) {
        return std::tie(a.file, a.target) < std::tie(b.file, b.target);
    });
    return found;
}

bool IsDoor(std::string_view file) {
    return std::find(kDoors.begin(), kDoors.end(), file) != kDoors.end();
}

TEST(Tiers, IncludesPointUpwardsOnlyFromDoors) {
    std::vector<Include> strays;
    for (const Include& include : UpwardIncludes()) {
        if (!IsDoor(include.file)) {
            strays.push_back(include);
        }
    }
    EXPECT_THAT(strays, testing::IsEmpty());
}

/// The first line of a file that is neither blank nor `#pragma once`.
std::string FirstLine(const fs::path& file) {
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line != "#pragma once") {
            return line;
        }
    }
    return {};
}

// A door says why it reaches up before anything else.
TEST(Tiers, EveryDoorOpensWithAComment) {
    std::vector<std::string_view> silent;
    for (std::string_view door : kDoors) {
        if (!FirstLine(fs::path(VYR_SOURCE_DIR) / door).starts_with("// ")) {
            silent.push_back(door);
        }
    }
    EXPECT_THAT(silent, testing::IsEmpty());
}

// A door that no longer reaches up, or has gone, leaves the table.
TEST(Tiers, EveryDoorReachesUp) {
    const std::vector<Include> upward = UpwardIncludes();
    std::vector<std::string_view> idle;
    for (std::string_view door : kDoors) {
        if (std::none_of(upward.begin(), upward.end(), [&](const Include& i) { return i.file == door; })) {
            idle.push_back(door);
        }
    }
    EXPECT_THAT(idle, testing::IsEmpty());
    EXPECT_TRUE(std::is_sorted(kDoors.begin(), kDoors.end()));
}

/// The pairs of areas of one tier that still include each other, by name in order: designs that have not been
/// settled yet.
constexpr std::array<std::pair<std::string_view, std::string_view>, 0> kEntangled{};

/// Every pair of areas, by name in order, each of which includes the other. A door's includes up the tiers
/// are its own business, but those beside it count like any other file's.
std::vector<std::pair<std::string, std::string>> MutualIncludes() {
    static const std::regex kInclude(R"(^\s*#\s*include\s*["<]([^">]+)[">])");
    const fs::path root(VYR_SOURCE_DIR);
    std::set<std::pair<std::string, std::string>> reaches;
    for (const fs::path& top : {root / "src", root / "include" / "vyr"}) {
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(top)) {
            const std::string area = fs::relative(entry.path(), top).begin()->string();
            const std::optional<int> level = LevelOf(area);
            if (!entry.is_regular_file() || !level) {
                continue;
            }
            const bool door = IsDoor(fs::relative(entry.path(), root).generic_string());
            std::ifstream in(entry.path());
            std::smatch match;
            for (std::string line; std::getline(in, line);) {
                if (std::regex_search(line, match, kInclude)) {
                    const std::string target = match[1];
                    const std::string_view targetArea = AreaOfTarget(target);
                    const std::optional<int> targetLevel = LevelOf(targetArea);
                    if (targetLevel && targetArea != area && !(door && *targetLevel > *level)) {
                        reaches.emplace(area, targetArea);
                    }
                }
            }
        }
    }
    std::vector<std::pair<std::string, std::string>> mutual;
    for (const auto& [from, to] : reaches) {
        if (from < to && reaches.contains({to, from})) {
            mutual.emplace_back(from, to);
        }
    }
    return mutual;
}

// Two areas that include each other, but for a door's includes up the tiers, are one design that has not
// been settled; a new pair fails here, and a pair that has been settled leaves the table.
TEST(Tiers, OnlyTheListedAreasIncludeEachOther) {
    std::vector<std::pair<std::string, std::string>> listed;
    for (const auto& [a, b] : kEntangled) {
        listed.emplace_back(a, b);
    }
    EXPECT_THAT(MutualIncludes(), testing::ContainerEq(listed));
}

} // namespace
} // namespace Vyr::Test
