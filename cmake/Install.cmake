# Installs the libraries, the headers and the package that find_package(VyrDevices) reads. Each plug-in installs
# itself beside the libraries; see vyr_add_plugin.

include(CMakePackageConfigHelpers)

set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/VyrDevices)

install(TARGETS VyrObjects VyrDevices EXPORT VyrDevices INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY include/ TYPE INCLUDE)
install(EXPORT VyrDevices FILE VyrDevicesConfig.cmake NAMESPACE Vyr:: DESTINATION ${package_dir})

write_basic_package_version_file(VyrDevicesConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/VyrDevicesConfigVersion.cmake DESTINATION ${package_dir})
