#pragma once

#include "vyr/system/FileHandler.h"

#include <filesystem>
#include <mutex>
#include <set>

namespace Vyr::Devices {

/// The file handler of POSIX systems. Temporary files go into a folder with an unguessable name that only its
/// owner can enter; the handler removes them, and every folder that it made, when it is destroyed.
class PosixFileHandler final : public IFileHandler {
public:
    PosixFileHandler();
    ~PosixFileHandler() override;

    /// Destroys the handlers that are left; the system only forgets the one that it made.
    static void DeleteAll();

    /// A handler with no temporary files yet.
    IClone* Clone() const override { return new PosixFileHandler; }

    void Initialize() override;
    /// A plug-in is looked for in the plug-in folder; any other name counts from the working directory.
    KString* FindFile(const KString& name, EFileSearch search) override;
    IBinaryIOHandler* OpenBinaryFile(const KString& name, bool existing) override;
    void DeleteFile(const KString& path) override;
    bool DirectoryExists(const KString& path) override;
    bool CreateDirectory(const KString& path) override;
    void RemoveDirectory(const KString& path) override;
    KString* TempDirectory() override;
    bool CreateTempFileName(KString& name) override;
    void RegisterTempFile(const KString& name) override;

private:
    using Path = std::filesystem::path;

    Path PrivateFolder();

    std::mutex mMutex;
    Path mPrivateFolder; // Made on first use.
    KString mPrivateFolderParent;
    std::set<Path> mFolders;
    std::set<Path> mTempFiles;
    unsigned mNextTempFile = 0;
};

} // namespace Vyr::Devices
