# Installs the libraries, the headers and the package that find_package(VyrDevices) reads. Each plug-in installs
# itself beside the libraries; see vyr_add_plugin.

include(CMakePackageConfigHelpers)

set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/VyrDevices)

install(TARGETS VyrObjects VyrDevices EXPORT VyrDevices INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY include/ TYPE INCLUDE)
install(EXPORT VyrDevices FILE VyrDevicesTargets.cmake NAMESPACE Vyr:: DESTINATION ${package_dir})

configure_package_config_file(cmake/VyrDevicesConfig.cmake.in VyrDevicesConfig.cmake
                              INSTALL_DESTINATION ${package_dir} PATH_VARS CMAKE_INSTALL_LIBDIR)
write_basic_package_version_file(VyrDevicesConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/VyrDevicesConfig.cmake ${PROJECT_BINARY_DIR}/VyrDevicesConfigVersion.cmake
        DESTINATION ${package_dir})
