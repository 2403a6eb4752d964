/*
 * Registers a file handler under a fixed name; shutdown unregisters it first and then deletes the
 * handlers that are left.
 */
#include "files/PosixFileHandler.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/objects/UString.h"

using namespace Vyr::Devices;

VYR_PLUGIN_API void VyrInitialize() {
    ObjModel::Factory().AddObject(VYR_NAME(L"FileHandler"), new PosixFileHandler);
}

VYR_PLUGIN_API void VyrShutdown() {
    ObjModel::Factory().RemoveObject(VYR_NAME(L"FileHandler"));
    PosixFileHandler::DeleteAll();
}
