# Debian packages of the real installation: the program with its data and
# catalogues, the shared library libtidewell and its development files, and
# the scanner on ClamAV's libclamav.
# `cpack -G DEB` in the build tree builds them. A private root is a test or
# demo installation, never something to ship, so it gets no packages.
if(NOT VT_ROOT_PREFIX STREQUAL "")
  return()
endif()

# The install prefix of the real root is /usr: the top-level CMakeLists.txt
# sets it before GNUInstallDirs picks the library folder.

set(VT_PKG_PROGRAM vantorgui-unix)
# A shared library's package is named after its soname.
set(VT_PKG_LIB libtidewell)
if(TARGET tidewell)
  get_target_property(_vt_tw_soversion tidewell SOVERSION)
  set(VT_PKG_LIB libtidewell${_vt_tw_soversion})
endif()
set(VT_PKG_LIBDEV libtidewell-dev)
set(VT_PKG_ENGINE vantorgui-engine-clamav)
set(VT_PKG_MAINTAINER "Vantor maintainers <maintainers@users.noreply.example>")

# The program's install rules name no component; CPack calls that one
# "Unspecified" and it becomes the program's package.
set(VT_PKG_COMPONENTS)
if(TARGET VantorGUI_Unix)
  list(APPEND VT_PKG_COMPONENTS Unspecified)
endif()
if(TARGET tidewell)
  list(APPEND VT_PKG_COMPONENTS libtidewell libtidewell-dev)
endif()
if(TARGET vt_clamav_vantor)
  list(APPEND VT_PKG_COMPONENTS engine-clamav)
  # Under the library folder; /opt/vantor/vantor is made to point here by
  # the alternatives system when the package is configured.
  install(TARGETS vt_clamav_vantor RUNTIME DESTINATION lib/vantorgui/clamav
          COMPONENT engine-clamav)
  install(FILES ${CMAKE_SOURCE_DIR}/engines/clamav/data/vantor32.ini
          DESTINATION /etc/vantorgui-engine-clamav COMPONENT engine-clamav)
  # Its updater beside it, made /opt/vantor/updater with it.
  if(TARGET vt_clamav_updater)
    install(TARGETS vt_clamav_updater RUNTIME DESTINATION lib/vantorgui/clamav
            COMPONENT engine-clamav)
    install(FILES ${CMAKE_SOURCE_DIR}/engines/clamav/updater/data/update-sources.conf
            DESTINATION /etc/vantorgui-engine-clamav COMPONENT engine-clamav)
  endif()
endif()

# Every package carries its copyright file and a compressed changelog in
# /usr/share/doc/<package>, as Debian policy asks.
find_program(VT_GZIP gzip REQUIRED)
string(TIMESTAMP _vt_pkg_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(_vt_doc_dir "${CMAKE_BINARY_DIR}/packaging")
foreach(_comp IN LISTS VT_PKG_COMPONENTS)
  if(_comp STREQUAL "Unspecified")
    set(_pkg ${VT_PKG_PROGRAM})
  elseif(_comp STREQUAL "libtidewell")
    set(_pkg ${VT_PKG_LIB})
  elseif(_comp STREQUAL "engine-clamav")
    set(_pkg ${VT_PKG_ENGINE})
  else()
    set(_pkg ${VT_PKG_LIBDEV})
  endif()
  set(_dir "${_vt_doc_dir}/${_pkg}")
  file(MAKE_DIRECTORY "${_dir}")
  # The program, the engine and the stand-ins are under the GPL (libclamav,
  # which the engine links, is GPL-2.0); libtidewell under the LGPL.
  if(_comp MATCHES "^libtidewell")
    set(_licence "LGPL-2.1+")
    set(_licence_text " This library is free software; you can redistribute it and/or modify it
 under the terms of the GNU Lesser General Public License as published by
 the Free Software Foundation; either version 2.1 of the License, or (at
 your option) any later version.
 .
 On Debian systems, the complete text of the GNU Lesser General Public
 License version 2.1 can be found in /usr/share/common-licenses/LGPL-2.1.")
  else()
    set(_licence "GPL-2+")
    set(_licence_text " This program is free software; you can redistribute it and/or modify it
 under the terms of the GNU General Public License as published by the Free
 Software Foundation; either version 2 of the License, or (at your option)
 any later version.
 .
 On Debian systems, the complete text of the GNU General Public License
 version 2 can be found in /usr/share/common-licenses/GPL-2.")
  endif()
  file(WRITE "${_dir}/copyright"
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: VantorGUI_Unix
Upstream-Contact: ${VT_PKG_MAINTAINER}
Source: ${VT_HOME_PAGE}

Files: *
Copyright: 2026 Vantor
License: ${_licence}

License: ${_licence}
${_licence_text}
")
  file(WRITE "${_dir}/changelog"
"${VT_PKG_PROGRAM} (${PROJECT_VERSION}) unstable; urgency=medium

  * Release ${PROJECT_VERSION}.

 -- ${VT_PKG_MAINTAINER}  ${_vt_pkg_date}
")
  # -n keeps the name and time stamp out of the archive, so the package
  # builds the same twice.
  execute_process(COMMAND ${VT_GZIP} -9nf "${_dir}/changelog" RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "gzip of ${_dir}/changelog failed")
  endif()
  install(FILES "${_dir}/copyright" "${_dir}/changelog.gz"
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${_pkg}
          COMPONENT ${_comp})
endforeach()

set(CPACK_PACKAGE_NAME ${VT_PKG_PROGRAM})
set(CPACK_PACKAGE_VENDOR "Vantor")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${VT_PKG_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL ${VT_PKG_COMPONENTS})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VT_PKG_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VT_HOME_PAGE}")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Run-time dependencies come from the libraries the binaries really link
# (libgtk2.0-0, libglade2-0, libglib2.0-0, libstdc++6, libc6...), never
# from the -dev packages the build needed.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_NAME ${VT_PKG_PROGRAM})
set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_UNSPECIFIED_DESCRIPTION
"desktop front-end for the Vantor anti-virus scanner
A GTK+ 2 window for the Vantor command-line scanner: pick folders and
files, a check mode and the action for each kind of finding, start the
scan and follow it. Findings are listed in a tree, archives down to the
member, and can be cured or deleted; the virus bases are updated from a
window of their own.")

set(CPACK_DEBIAN_LIBTIDEWELL_PACKAGE_NAME ${VT_PKG_LIB})
set(CPACK_DEBIAN_LIBTIDEWELL_PACKAGE_SECTION libs)
# The shlibs file lets packages built against the library depend on it
# (CPack only writes it for packages that hold shared objects). dpkg runs
# ldconfig once per transaction through the trigger.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
file(WRITE "${_vt_doc_dir}/triggers" "activate-noawait ldconfig\n")
set(CPACK_DEBIAN_LIBTIDEWELL_PACKAGE_CONTROL_EXTRA "${_vt_doc_dir}/triggers")
set(CPACK_DEBIAN_LIBTIDEWELL_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_LIBTIDEWELL_DESCRIPTION
"stream buffers over caller memory and shell commands
libtidewell provides standard C++ stream buffers that read and write a
caller's memory and the input or output of a shell command.")

set(CPACK_DEBIAN_LIBTIDEWELL-DEV_PACKAGE_NAME ${VT_PKG_LIBDEV})
set(CPACK_DEBIAN_LIBTIDEWELL-DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_LIBTIDEWELL-DEV_DESCRIPTION
"stream buffers over caller memory and shell commands (development files)
libtidewell provides standard C++ stream buffers that read and write a
caller's memory and the input or output of a shell command.
.
This package holds the headers, the link to the shared library and the
pkg-config file.")
# CPack turns this into "Depends: libtidewell0 (= <version>)".
set(CPACK_COMPONENT_LIBTIDEWELL-DEV_DEPENDS libtidewell)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)

set(CPACK_DEBIAN_ENGINE-CLAMAV_PACKAGE_NAME ${VT_PKG_ENGINE})
set(CPACK_DEBIAN_ENGINE-CLAMAV_PACKAGE_SECTION utils)
# The updater runs Debian's freshclam, which comes with its service.
set(CPACK_DEBIAN_ENGINE-CLAMAV_PACKAGE_DEPENDS clamav-freshclam)
set(CPACK_DEBIAN_ENGINE-CLAMAV_PACKAGE_CONTROL_EXTRA
    "${CMAKE_SOURCE_DIR}/engines/clamav/data/postinst;${CMAKE_SOURCE_DIR}/engines/clamav/data/prerm;${CMAKE_SOURCE_DIR}/engines/clamav/data/conffiles")
set(CPACK_DEBIAN_ENGINE-CLAMAV_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_ENGINE-CLAMAV_DESCRIPTION
"the scanner of VantorGUI_Unix on ClamAV's libclamav
A scanner that keeps the command line, configuration and report of the
scanner VantorGUI_Unix was made for, built on libclamav and the ClamAV
signature databases that freshclam keeps in /var/lib/clamav. It becomes
/opt/vantor/vantor through the alternatives system, unless a real scanner
is installed there, and its updater /opt/vantor/updater: it brings a
user's own copy of the databases up to date with freshclam, without root,
where the service clamav-freshclam does not keep them current.")

include(CPack)

if(VANTOR_BUILD_TESTS AND TARGET VantorGUI_Unix AND TARGET tidewell)
  add_subdirectory(${CMAKE_SOURCE_DIR}/tests/package ${CMAKE_BINARY_DIR}/tests/package)
endif()
