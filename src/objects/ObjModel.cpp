/*
 * Holds the state shared by the whole library: its use count, message handler, memory settings and
 * directories. Initialize and Release are called in pairs, and the Release that brings the count
 * to zero empties the class factory and the memory scheduler. The Error and Warning overloads all
 * end in Report, which passes the message to the installed handler or, without one, writes it to
 * stderr.
 */
#include "vyr/objects/ObjModel.h"

#include "objects/Immortal.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/KString.h"
#include "vyr/objects/MemoryMonitor.h"
#include "vyr/objects/OS.h"

#include <dlfcn.h>

#include <climits>
#include <filesystem>
#include <tuple>

namespace Vyr::Objects {
namespace {

std::atomic<int> sInitializeCount = 0;
std::atomic<IMessageHandler*> sMessageHandler = nullptr;
std::atomic<bool> sErrorDialogEnabled = true;
std::atomic<bool> sWarningDialogEnabled = true;

KString OwnDirectory() {
    Dl_info module{};
    // The address of a variable of this library makes dladdr find the library itself, not the host
    // program.
    if (dladdr(&sInitializeCount, &module) == 0 || !module.dli_fname) {
        return {};
    }
    std::error_code ignored;
    // Appending an empty path leaves a slash at the end: /opt/vyr/lib.so gives /opt/vyr/. The
    // error code keeps absolute from throwing while the library loads.
    return ToWide((std::filesystem::absolute(module.dli_fname, ignored).parent_path() / "").native());
}

struct Directories {
    KString plugins = OwnDirectory();
    KString temporary;
};

// Made while the library loads: the loader may know it by a relative path, which a later chdir would spoil.
Directories& sDirectories = Immortal<Directories>();

void Report(const IMessageHandler::Message& message) {
    // Loaded once into a local, so that a handler taken away by another thread cannot turn null
    // between the test and the call.
    if (IMessageHandler* handler = sMessageHandler) {
        handler->OnMessage(message);
        return;
    }
    KString line = message.severity == ESeverity::Error ? L"Vyr error: " : L"Vyr warning: ";
    OS::OutputDebugString(line.Add(IMessageHandler::Describe(message), L'\n'));
}

const wchar_t* TextOf(const KString* text) {
    return text ? text->Text() : nullptr;
}

} // namespace

// These two are never destroyed, so the pointers stay good while other modules run their static
// destructors.
AMemoryMonitor* ObjModel::mMemoryMonitor = &Immortal<AMemoryMonitor>();
AMemoryScheduler* ObjModel::mMemoryScheduler = &Immortal<AMemoryScheduler>();
// Counts full shutdowns, not calls of Release.
std::atomic<int> ObjModel::mReleaseCount = 0;
std::uint64_t ObjModel::mDeviceMemoryLimit = AMemoryMonitor::DEFAULT_DEVICE_LIMIT;
std::uint64_t ObjModel::mSysMemoryLimit = AMemoryMonitor::DEFAULT_SYSTEM_LIMIT;
float ObjModel::mThresholdForCPUMemoryPaging = 0.75f;
float ObjModel::mThresholdForHighCPUMemoryPressure = 0.9f;
float ObjModel::mThresholdForGPUMemoryPaging = 0.75f;
float ObjModel::mThresholdForHighGPUMemoryPressure = 0.9f;
float ObjModel::mLowMemoryThreshold = 0.8f;
float ObjModel::mPercentageForFreeCrawl = 5.0f;
float ObjModel::mPercentageForLowMemoryFreeCrawl = 50.0f;
int ObjModel::mMinimumItemCheckWhenFreeCrawl = 16;
bool ObjModel::mFrontIsCCW = false;
bool ObjModel::mAggressivelyFreeTargets = false;

KString IMessageHandler::Describe(const Message& message) {
    KString line = message.text;
    // Null arguments are skipped, and a space is put in only where the line does not already end
    // in one. "Cannot open " with the argument "a.txt" and code 2 becomes "Cannot open a.txt (code
    // 2)".
    for (const wchar_t* argument : message.arguments) {
        if (argument) {
            line.Add(line.View().ends_with(L' ') ? L"" : L" ", argument);
        }
    }
    if (message.code != 0) {
        line.Add(L" (code ", message.code, L')');
    }
    return line;
}

bool ObjModel::Initialize() {
    ++sInitializeCount;
    return true;
}

void ObjModel::Release() {
    // After two calls of Initialize the first Release only lowers the count to 1. A Release at
    // count zero does nothing, so the count is not driven below zero by it.
    if (sInitializeCount > 0 && --sInitializeCount == 0) {
        Factory().Clear();
        mMemoryScheduler->Reset();
        ++mReleaseCount;
    }
}

ClassFactory& ObjModel::Factory() {
    // Made at the first call, so static initialisers may use it whatever order they run in.
    return Immortal<ClassFactory>();
}

void ObjModel::Error(const wchar_t* text, const wchar_t* argument1, const wchar_t* argument2,
                     const wchar_t* argument3, int code) {
    // Null text becomes an empty string. The dialog flag only travels with the message; it does
    // not stop the report.
    Report(
        {ESeverity::Error, text ? text : L"", {argument1, argument2, argument3}, code, sErrorDialogEnabled});
}

void ObjModel::Warning(const wchar_t* text, const wchar_t* argument1, const wchar_t* argument2,
                       const wchar_t* argument3, int code) {
    Report({ESeverity::Warning,
            text ? text : L"",
            {argument1, argument2, argument3},
            code,
            sWarningDialogEnabled});
}

void ObjModel::Error(const KString* text, const KString* detail) {
    Error(TextOf(text), TextOf(detail));
}

void ObjModel::Warning(const KString* text, const KString* detail) {
    Warning(TextOf(text), TextOf(detail));
}

void ObjModel::HandleOutOfMemory() {
    Error(L"Out of memory.");
}

IMessageHandler* ObjModel::MessageHandler() {
    return sMessageHandler;
}

void ObjModel::MessageHandler(IMessageHandler* handler) {
    // The handler is kept as a plain pointer and is not owned here, so it must outlive its use or
    // be replaced first. Null brings back the output to stderr.
    sMessageHandler = handler;
}

bool ObjModel::ErrorDialogEnabled() {
    return sErrorDialogEnabled;
}

void ObjModel::ErrorDialogEnabled(bool enabled) {
    sErrorDialogEnabled = enabled;
}

bool ObjModel::WarningDialogEnabled() {
    return sWarningDialogEnabled;
}

void ObjModel::WarningDialogEnabled(bool enabled) {
    sWarningDialogEnabled = enabled;
}

const KString& ObjModel::PluginDirectory() {
    // The reference is to the live setting, so it shows later changes made through the setter.
    return sDirectories.plugins;
}

void ObjModel::PluginDirectory(const KString& directory) {
    sDirectories.plugins = directory;
}

const KString& ObjModel::ApplicationTempDirectory() {
    return sDirectories.temporary;
}

void ObjModel::ApplicationTempDirectory(const KString& directory) {
    sDirectories.temporary = directory;
}

int ObjModel::NextUID() {
    static std::atomic<unsigned> sNext = 1;
    // The counter is unsigned, so it wraps without overflow, and the mask keeps the result from
    // being negative. The first number is 1; after INT_MAX come 0, 1 and so on again.
    return static_cast<int>(sNext++ & INT_MAX);
}

bool Toolkit::CheckCompatibleVersion(int major, int minor, int patch, int build) {
    constexpr int kMajor = 16;
    constexpr std::tuple kMinorPatchBuild(0, 2, 0);
    return major == kMajor && std::tuple(minor, patch, build) <= kMinorPatchBuild;
}

} // namespace Vyr::Objects
