// A plug-in that only reports its entry points being called.

#include "vyr/objects/ObjModel.h"
#include "vyr/system/Plugin.h"

void VyrInitialize() {
    Vyr::Objects::ObjModel::Warning(L"plug-in up");
}

void VyrShutdown() {
    Vyr::Objects::ObjModel::Warning(L"plug-in down");
}
