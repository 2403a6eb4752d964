/*
 * Finds, opens and deletes files, and keeps account of the temporary files and folders that have
 * to go when the handler does. Paths enter the two sets in the single spelling that `Absolute`
 * gives, because they are looked up by it later. A mutex guards the sets and the private folder,
 * which is made on first need. The destructor deletes whatever is still listed.
 */
#include "files/PosixFileHandler.h"

#include "common/LiveObjects.h"
#include "files/PosixFile.h"
#include "vyr/objects/ObjModel.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace Vyr::Devices {
namespace {

namespace fs = std::filesystem;

constinit LiveObjects<PosixFileHandler> gHandlers;

fs::path ToPath(const KString& text) {
    return ToUtf8(text.View());
}

KString ToText(const fs::path& path) {
    return ToWide(path.native());
}

/// One spelling for a path, which still holds after the working directory has changed.
fs::path Absolute(const fs::path& path) {
    std::error_code ignored;
    const fs::path absolute = fs::absolute(path, ignored);
    // A trailing slash leaves an empty file name, so `/tmp/a/` becomes `/tmp/a` and both spellings
    // find the same entry.
    return absolute.has_filename() ? absolute : absolute.parent_path();
}

} // namespace

PosixFileHandler::PosixFileHandler() {
    gHandlers.Add(this);
}

PosixFileHandler::~PosixFileHandler() {
    std::error_code ignored;
    for (const Path& file : mTempFiles) {
        ::unlink(file.c_str());
    }
    for (const Path& folder : mFolders) {
        fs::remove_all(folder, ignored);
    }
    gHandlers.Remove(this);
}

void PosixFileHandler::DeleteAll() {
    gHandlers.DeleteAll();
}

void PosixFileHandler::Initialize() {
    // Whatever clears out old temporary files may have taken the folder since the last start.
    const std::lock_guard lock(mMutex);
    std::error_code ignored;
    if (!fs::is_directory(mPrivateFolder, ignored)) {
        // Clearing the path makes the next `PrivateFolder` call create a new folder.
        mPrivateFolder.clear();
    }
}

KString* PosixFileHandler::FindFile(const KString& name, EFileSearch search) {
    Path path = ToPath(name);
    // Code is never picked up from wherever the process happens to be.
    if (search == EFileSearch::Plugin && !path.has_parent_path()) {
        path = ToPath(ObjModel::PluginDirectory()) / path;
    }
    std::error_code ignored;
    return fs::is_regular_file(path, ignored) ? new KString(ToText(Absolute(path))) : nullptr;
}

IBinaryIOHandler* PosixFileHandler::OpenBinaryFile(const KString& name, bool existing) {
    return PosixFile::Open(ToPath(name).c_str(), existing);
}

void PosixFileHandler::DeleteFile(const KString& path) {
    if (path.IsEmpty()) {
        return;
    }
    const Path file = Absolute(ToPath(path));
    ::unlink(file.c_str());
    const std::lock_guard lock(mMutex);
    mTempFiles.erase(file);
}

bool PosixFileHandler::DirectoryExists(const KString& path) {
    std::error_code ignored;
    return fs::is_directory(ToPath(path), ignored);
}

bool PosixFileHandler::CreateDirectory(const KString& path) {
    const Path folder = Absolute(ToPath(path));
    // Fails for a folder that exists already, which therefore never enters `mFolders` and is not
    // deleted later.
    if (::mkdir(folder.c_str(), S_IRWXU) != 0) {
        return false;
    }
    const std::lock_guard lock(mMutex);
    mFolders.insert(folder);
    return true;
}

void PosixFileHandler::RemoveDirectory(const KString& path) {
    const Path folder = Absolute(ToPath(path));
    const std::lock_guard lock(mMutex);
    std::error_code ignored;
    // `erase` gives 0 for a folder that this handler did not make, and its contents are then left
    // alone.
    if (mFolders.erase(folder)) {
        fs::remove_all(folder, ignored);
    }
}

/// Inside the application's temporary folder, or else the system's. Empty when it cannot be made.
fs::path PosixFileHandler::PrivateFolder() {
    const KString& parent = ObjModel::ApplicationTempDirectory();
    // Both callers hold `mMutex`, as this method does not lock it. When the application's folder
    // changes, another private folder is made, and the earlier one stays in `mFolders` for the
    // destructor.
    if (!mPrivateFolder.empty() && parent == mPrivateFolderParent) {
        return mPrivateFolder;
    }

    std::error_code error;
    const Path base = parent.IsEmpty() ? fs::temp_directory_path(error) : ToPath(parent);
    // `mkdtemp` overwrites the six X characters in place, hence a `std::string` and not a path.
    std::string name = Absolute(base / "Vyr-XXXXXX");
    if (error || !::mkdtemp(name.data())) {
        return {};
    }
    mFolders.insert(name);
    mPrivateFolderParent = parent;
    return mPrivateFolder = name;
}

KString* PosixFileHandler::TempDirectory() {
    const std::lock_guard lock(mMutex);
    const Path folder = PrivateFolder();
    // Appending an empty name ends the text with a separator, so a file name can be added
    // directly.
    return folder.empty() ? nullptr : new KString(ToText(folder / ""));
}

bool PosixFileHandler::CreateTempFileName(KString& name) {
    const std::lock_guard lock(mMutex);
    const Path folder = PrivateFolder();
    if (folder.empty()) {
        return false;
    }
    // Only a name is handed out: no file is created, and none is listed for deletion until
    // `RegisterTempFile` is called.
    name = ToText(folder / (NumberText(mNextTempFile++) + ".tmp"));
    return true;
}

void PosixFileHandler::RegisterTempFile(const KString& name) {
    const std::lock_guard lock(mMutex);
    mTempFiles.insert(Absolute(ToPath(name)));
}

} // namespace Vyr::Devices
