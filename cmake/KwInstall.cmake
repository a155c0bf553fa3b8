# The installable library: one shared libkwreport.so that holds the engine and its platform
# layer, the headers under include/kwreport, the language module, a CMake package
# (find_package(kwreport) gives kwreport::kwreport) and a pkg-config file (kwreport.pc).
set(_kw_parts kwreport)
foreach(layer kw_chart kw_export kw_gui kw_gdi kw_rdd kw_runtime)
  if(TARGET ${layer})
    list(APPEND _kw_parts ${layer})
  endif()
endforeach()

file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/kwreport_shared.c
     "/* The shared library is made of the engine's static libraries, whole. */\n")
add_library(kwreport_shared SHARED ${CMAKE_CURRENT_BINARY_DIR}/kwreport_shared.c)
# libkwreport.so.1 is the SONAME hosts record: a later release that keeps the interface keeps it.
set_target_properties(kwreport_shared PROPERTIES OUTPUT_NAME kwreport EXPORT_NAME kwreport
                      VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
# Every object goes in, so that the classes registering themselves at load time are all there;
# the libraries linked again afterwards bring their system libraries along.
set(_kw_whole "-Wl,--whole-archive")
foreach(part IN LISTS _kw_parts)
  list(APPEND _kw_whole "$<TARGET_FILE:${part}>")
endforeach()
list(APPEND _kw_whole "-Wl,--no-whole-archive")
target_link_options(kwreport_shared PRIVATE ${_kw_whole})
# Its functions are never replaced by a host's, so the library's calls between its own functions
# are bound when it is linked, without the procedure linkage table.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_link_options(kwreport_shared PRIVATE -Wl,-Bsymbolic-functions)
endif()
add_dependencies(kwreport_shared ${_kw_parts} KW2ENG32)
target_link_libraries(kwreport_shared PRIVATE ${_kw_parts})
target_include_directories(kwreport_shared INTERFACE
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/src> $<INSTALL_INTERFACE:include/kwreport>)
target_compile_features(kwreport_shared INTERFACE cxx_std_20)

install(TARGETS kwreport_shared EXPORT kwreportTargets LIBRARY DESTINATION lib)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/src/ DESTINATION include/kwreport
        FILES_MATCHING PATTERN "*.h")
install(EXPORT kwreportTargets NAMESPACE kwreport:: DESTINATION lib/cmake/kwreport)
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/kwreportConfig.cmake
     "include(\"\${CMAKE_CURRENT_LIST_DIR}/kwreportTargets.cmake\")\n")
include(CMakePackageConfigHelpers)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/kwreportConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/kwreportConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/kwreportConfigVersion.cmake
        DESTINATION lib/cmake/kwreport)
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/kwreport.pc.in
     "prefix=@CMAKE_INSTALL_PREFIX@\nlibdir=\${prefix}/lib\nincludedir=\${prefix}/include/kwreport\n\n"
     "Name: kwreport\nDescription: Run-time engine of a banded report writer\nVersion: ${PROJECT_VERSION}\n"
     "Libs: -L\${libdir} -lkwreport\nCflags: -I\${includedir} -std=c++20\n")
install(CODE "
  set(CMAKE_INSTALL_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  configure_file(\"${CMAKE_CURRENT_BINARY_DIR}/kwreport.pc.in\"
                 \"\${CMAKE_INSTALL_PREFIX}/lib/pkgconfig/kwreport.pc\" @ONLY)
  message(STATUS \"Installing: \${CMAKE_INSTALL_PREFIX}/lib/pkgconfig/kwreport.pc\")")
