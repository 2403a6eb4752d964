/*
 * Registers an image handler with the object factory at start; at shutdown unregisters it, then
 * deletes the handlers that are left.
 */
#include "images/ImageHandler.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/ObjModel.h"

using namespace Vyr::Devices;

VYR_PLUGIN_API void VyrInitialize() {
    ObjModel::Factory().AddObject(VYR_NAME(L"ImageHandler"), new ImageHandler);
}

VYR_PLUGIN_API void VyrShutdown() {
    ObjModel::Factory().RemoveObject(VYR_NAME(L"ImageHandler"));
    ImageHandler::DeleteAll();
}
