# Install rules: the public headers, the codec's and the RTP layer's
# libraries (shared and static), brenvo.pc and brenvo_rtp.pc, the CMake
# package (find_package(brenvo) -> brenvo::brenvo, brenvo::brenvo_static,
# brenvo::brenvo_rtp, brenvo::brenvo_rtp_static), the licence, and each
# program with its man page (brenvo_install_program).
include(CMakePackageConfigHelpers)

set(BRENVO_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/brenvo)

# Installs a program and, once it has one, its man page (section 1). Every
# installed program is listed through this function.
function(brenvo_install_program target)
  cmake_parse_arguments(arg "" "MAN_PAGE" "" ${ARGN})
  if(BRENVO_INSTALL)
    install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    if(arg_MAN_PAGE)
      install(FILES ${arg_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    endif()
  endif()
endfunction()

if(NOT BRENVO_INSTALL)
  return()
endif()

install(FILES include/brenvo.h include/brenvo.hpp include/brenvo_rtp.h include/brenvo_rtp.hpp
  ${CMAKE_CURRENT_BINARY_DIR}/include/brenvo_version.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS brenvo brenvo_static brenvo_rtp brenvo_rtp_static EXPORT brenvoTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})

# CMake package. Exported static libraries record that they are C++, so a C
# program linking brenvo::brenvo_static gets the C++ runtime without asking.
install(EXPORT brenvoTargets NAMESPACE brenvo:: DESTINATION ${BRENVO_CMAKE_DIR})
configure_package_config_file(cmake/brenvoConfig.cmake.in ${CMAKE_CURRENT_BINARY_DIR}/brenvoConfig.cmake
  INSTALL_DESTINATION ${BRENVO_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/brenvoConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/brenvoConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/brenvoConfigVersion.cmake
  DESTINATION ${BRENVO_CMAKE_DIR})

# pkg-config. brenvo.pc names the prefix that the files are installed under,
# which may be chosen at install time (cmake --install --prefix): so it is
# finished by the install step itself.
# Libs.private: what linking libbrenvo.a from C needs, i.e. the libraries the
# C++ compiler links by itself and the C compiler does not (libstdc++, libm).
function(brenvo_pc_path var dir)
  if(IS_ABSOLUTE "${dir}")
    set(${var} "${dir}" PARENT_SCOPE)
  else()
    set(${var} "\${prefix}/${dir}" PARENT_SCOPE)
  endif()
endfunction()
brenvo_pc_path(BRENVO_PC_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
brenvo_pc_path(BRENVO_PC_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}")
set(BRENVO_PC_LIBS_PRIVATE "")
foreach(lib IN LISTS CMAKE_CXX_IMPLICIT_LINK_LIBRARIES)
  if(NOT lib IN_LIST CMAKE_C_IMPLICIT_LINK_LIBRARIES AND NOT lib IN_LIST BRENVO_PC_LIBS_PRIVATE)
    list(APPEND BRENVO_PC_LIBS_PRIVATE ${lib})
  endif()
endforeach()
list(TRANSFORM BRENVO_PC_LIBS_PRIVATE PREPEND "-l")
list(JOIN BRENVO_PC_LIBS_PRIVATE " " BRENVO_PC_LIBS_PRIVATE)
set(BRENVO_PC_PREFIX "@CMAKE_INSTALL_PREFIX@")  # filled in at install time
# brenvo_rtp.pc requires brenvo.pc, which brings the C++ runtime for static links.
foreach(pc brenvo brenvo_rtp)
  configure_file(cmake/${pc}.pc.in ${CMAKE_CURRENT_BINARY_DIR}/${pc}.pc.in @ONLY)
  install(CODE "configure_file(\"${CMAKE_CURRENT_BINARY_DIR}/${pc}.pc.in\" \"${CMAKE_CURRENT_BINARY_DIR}/${pc}.pc\" @ONLY)")
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${pc}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()
