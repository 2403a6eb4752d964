/*
 * Lets an iterator delete the files it holds when it is destroyed or given another list;
 * assignment within the same list just moves its index.
 */
#include "vyr/fragments/ResourceFile.h"

namespace Vyr::Devices {

ResourceFileIterator& ResourceFileIterator::operator=(const ResourceFileIterator& other) {
    if (mFiles.Get() != other.mFiles.Get()) {
        DeleteFiles();
        mFiles = other.mFiles;
    }
    mIndex = other.mIndex;
    return *this;
}

ResourceFileIterator::~ResourceFileIterator() {
    DeleteFiles();
}

void ResourceFileIterator::DeleteFiles() {
    for (int i = 0; i < Count(); ++i) {
        delete (*mFiles)[i];
    }
    mFiles.Reset();
}

} // namespace Vyr::Devices
