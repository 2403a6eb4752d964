#pragma once

#include "vyr/system/FileHandler.h"

#include <string>
#include <utility>

namespace Vyr::Test {

/// A host's file handler that finds every file in one folder, whether it is there or not, and does nothing
/// else.
class FolderFiles : public Devices::IFileHandler {
public:
    explicit FolderFiles(std::wstring folder) : mFolder(std::move(folder)) {}

    void Initialize() override {}
    Devices::KString* FindFile(const Devices::KString& name, Devices::EFileSearch) override {
        return new Devices::KString(mFolder + std::wstring(name.View()));
    }
    Devices::IBinaryIOHandler* OpenBinaryFile(const Devices::KString&, bool) override { return nullptr; }
    void DeleteFile(const Devices::KString&) override {}
    bool DirectoryExists(const Devices::KString&) override { return false; }
    bool CreateDirectory(const Devices::KString&) override { return false; }
    void RemoveDirectory(const Devices::KString&) override {}
    Devices::KString* TempDirectory() override { return nullptr; }
    bool CreateTempFileName(Devices::KString&) override { return false; }
    void RegisterTempFile(const Devices::KString&) override {}
    Devices::IClone* Clone() const override { return new FolderFiles(mFolder); }

private:
    std::wstring mFolder;
};

} // namespace Vyr::Test
