#pragma once

#include "vyr/foundation/Fwd.h"
#include "vyr/objects/Interfaces.h"
#include "vyr/objects/KString.h"

namespace Vyr::Devices {

/// What `IFileHandler::FindFile` is asked to look for. A handler may search other folders for each.
enum class EFileSearch {
    PageFile = 1,
    Plugin = 2,
    DeviceCaps = 3,
    Effect = 5,
    PageFileProbe = 17, ///< A page file that is only being accounted for.
    Image = 33          ///< An image or a photometric data file.
};

/// One open file. An instance serves one thread at a time.
class VYR_DEVICES_API IBinaryIOHandler : public IDelete {
public:
    /// Reads at the current position and advances it. Answers the bytes read: fewer than `size` at the
    /// end of the file and on failure.
    virtual int Read(void* buffer, int size) = 0;
    /// Writes at the current position and advances it. Answers the bytes written.
    virtual int Write(const void* buffer, int size) = 0;
    /// `offset` counts from the start of the file.
    virtual void Seek(int offset) = 0;
    virtual void Close() = 0;
    /// In bytes; negative on failure.
    virtual int Size() const = 0;
};

/// The file system as the library sees it. A plug-in registers an implementation as "FileHandler". Any
/// thread may call it.
class VYR_DEVICES_API IFileHandler : public IDelete, public IClone {
public:
    /// Called each time the system is brought up, also after a reset.
    virtual void Initialize() = 0;

    /// The full path of the file as a new string, which the caller deletes; null when there is none.
    [[nodiscard]] virtual KString* FindFile(const KString& name, EFileSearch search) = 0;
    /// Opens a file for reading and writing: one that exists, or else a new, empty one. Null on failure;
    /// the caller frees the result with `Delete`.
    [[nodiscard]] virtual IBinaryIOHandler* OpenBinaryFile(const KString& name, bool existing) = 0;
    /// Does nothing for an empty name or a file that is not there.
    virtual void DeleteFile(const KString& path) = 0;

    virtual bool DirectoryExists(const KString& path) = 0;
    /// Makes a new folder for the library's own use. False when it cannot, or when the name is taken.
    virtual bool CreateDirectory(const KString& path) = 0;
    /// Removes a folder that `CreateDirectory` made, with all that is in it.
    virtual void RemoveDirectory(const KString& path) = 0;

    /// A folder for temporary files, ending in a separator, as a new string which the caller deletes; null
    /// when there is none.
    [[nodiscard]] virtual KString* TempDirectory() = 0;
    /// Gives a fresh name for a temporary file.
    virtual bool CreateTempFileName(KString& name) = 0;
    /// Announces a temporary file before it is opened. The handler removes it at shutdown.
    virtual void RegisterTempFile(const KString& name) = 0;
};

} // namespace Vyr::Devices
