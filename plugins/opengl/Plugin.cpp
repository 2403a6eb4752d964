/*
 * Adds the OpenGL device to the class factory at start-up and removes it by name at shutdown.
 */
#include "vyr/system/Plugin.h"

#include "opengl/Device.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/system/DeviceNames.h"

using namespace Vyr::Devices;

void VyrInitialize() {
    ObjModel::Factory().AddObject(new OpenGL::Device);
}

void VyrShutdown() {
    ObjModel::Factory().RemoveObject(DeviceNames::GLCore());
}
