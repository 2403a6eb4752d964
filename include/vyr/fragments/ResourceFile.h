#pragma once

#include "vyr/foundation/Object.h"
#include "vyr/objects/List.h"

#include <vector>

namespace Vyr::Devices {

/// The kind of a resource file. The host chooses the values.
enum class ResourceType : std::int32_t {};

/// The base of a host's descriptions of the files that its fragments depend on.
class VYR_DEVICES_API AResourceFile {
public:
    virtual ~AResourceFile() = default;

    ResourceType GetResourceType() const { return mType; }
    UString* GetResourceFileID() const { return mID; }
    int GetResourcePathCount() const { return static_cast<int>(mLocations.size()); }
    /// Null outside the list, like the folder in which that path is looked up.
    UString* GetResourcePath(int index) const { return LocationAt(index).path; }
    UString* GetResourceFolder(int index) const { return LocationAt(index).folder; }

protected:
    /// Takes over the two arrays of `count` names, which come from `new[]`. Inline, so that the module which
    /// allocated them frees them.
    AResourceFile(ResourceType type, UString** paths, UString** folders, int count, UString* id)
        : mType(type), mID(id) {
        for (int i = 0; i < count; ++i) {
            mLocations.push_back({paths ? paths[i] : nullptr, folders ? folders[i] : nullptr});
        }
        delete[] paths;
        delete[] folders;
    }
    AResourceFile(const AResourceFile&) = default;
    AResourceFile& operator=(const AResourceFile&) = default;

private:
    struct Location {
        UString* path = nullptr;
        UString* folder = nullptr;
    };

    Location LocationAt(int index) const {
        return index >= 0 && index < GetResourcePathCount() ? mLocations[index] : Location();
    }

    ResourceType mType;
    UString* mID;
    std::vector<Location> mLocations;
};

/// Walks a list of `AResourceFile`s, starting on the first. It owns the list and the files, and a copy takes
/// them away from its source.
class VYR_DEVICES_API ResourceFileIterator : public IIterator {
public:
    using FileList = _ArrayList<AResourceFile*>;

    /// Empties the caller's pointer.
    explicit ResourceFileIterator(const AutoPtr<FileList>& files) : mFiles(files) {}
    ResourceFileIterator(const ResourceFileIterator&) = default;
    ResourceFileIterator& operator=(const ResourceFileIterator& other);
    ~ResourceFileIterator() override;

    void Reset() override { mIndex = 0; }
    bool MoveNext() override { return ++mIndex < Count(); }
    void* Next() override { return MoveNext() ? Current() : nullptr; }
    void* Current() override { return mIndex < Count() ? (*mFiles)[mIndex] : nullptr; }

private:
    int Count() const { return mFiles ? mFiles->Count() : 0; }
    void DeleteFiles();

    AutoPtr<FileList> mFiles;
    int mIndex = 0;
};

} // namespace Vyr::Devices
