# libssh and libcrypto, loaded when the first login needs them instead of
# at every start (src/ssh/library.h says why). Sets, for src/ssh:
#   LANSCRY_LIBSSH_SONAME, LANSCRY_LIBCRYPTO_SONAME: the names to load, read
#     from the libraries pkg-config found (their DT_SONAME);
#   LANSCRY_LOADED_ON_USE_DEPENDS: the Debian packages that provide them, as
#     dpkg-shlibdeps words a program that links them, for the package's
#     Depends (the program itself no longer names them).
# Where a soname cannot be read (no objdump, or not ELF), the option is
# turned off and the libraries are linked as usual.

# The DT_SONAME of the ELF shared library at path, or "" in var.
function(lanscry_soname var path)
  set(${var} "" PARENT_SCOPE)
  if(NOT CMAKE_OBJDUMP OR NOT EXISTS "${path}")
    return()
  endif()
  execute_process(COMMAND ${CMAKE_OBJDUMP} -p "${path}" OUTPUT_VARIABLE headers
                  ERROR_QUIET RESULT_VARIABLE failed)
  if(NOT failed AND headers MATCHES "SONAME +([^ \n]+)")
    set(${var} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  endif()
endfunction()

# The first of a pkg-config module's libraries whose file name starts with
# lib<name>.
function(lanscry_library_file var module name)
  set(${var} "" PARENT_SCOPE)
  foreach(file ${${module}_LINK_LIBRARIES})
    get_filename_component(base "${file}" NAME)
    if(base MATCHES "^lib${name}\\.")
      set(${var} "${file}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

if(LANSCRY_LOAD_SSH_ON_USE)
  lanscry_library_file(libssh_file LIBSSH ssh)
  lanscry_library_file(libcrypto_file LIBCRYPTO crypto)
  lanscry_soname(LANSCRY_LIBSSH_SONAME "${libssh_file}")
  lanscry_soname(LANSCRY_LIBCRYPTO_SONAME "${libcrypto_file}")
  if(NOT LANSCRY_LIBSSH_SONAME OR NOT LANSCRY_LIBCRYPTO_SONAME)
    message(STATUS "libssh and libcrypto are linked: their sonames are unknown here")
    set(LANSCRY_LOAD_SSH_ON_USE OFF)
  endif()
endif()

# What dpkg-shlibdeps gives a program that calls the loaded functions: a
# probe built now from the same list, read in a directory that looks like a
# Debian source tree (dpkg-shlibdeps wants debian/control).
set(LANSCRY_LOADED_ON_USE_DEPENDS "")
find_program(LANSCRY_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(LANSCRY_LOAD_SSH_ON_USE AND LANSCRY_DPKG_SHLIBDEPS)
  set(probe_dir ${CMAKE_BINARY_DIR}/loaded-on-use)
  file(WRITE ${probe_dir}/debian/control "Source: probe\n\nPackage: probe\nArchitecture: any\n")
  try_compile(probe_built ${probe_dir}/build
              SOURCES ${PROJECT_SOURCE_DIR}/cmake/loaded_on_use_probe.cpp
              CMAKE_FLAGS "-DINCLUDE_DIRECTORIES=${PROJECT_SOURCE_DIR}/src;${LIBSSH_INCLUDE_DIRS};${LIBCRYPTO_INCLUDE_DIRS}"
              LINK_LIBRARIES ${LIBSSH_LINK_LIBRARIES} ${LIBCRYPTO_LINK_LIBRARIES}
              COPY_FILE ${probe_dir}/probe
              OUTPUT_VARIABLE probe_log)
  if(probe_built)
    execute_process(COMMAND ${LANSCRY_DPKG_SHLIBDEPS} -O -e probe
                    WORKING_DIRECTORY ${probe_dir}
                    OUTPUT_VARIABLE substvars ERROR_QUIET RESULT_VARIABLE failed)
    if(NOT failed AND substvars MATCHES "shlibs:Depends=([^\n]*)")
      string(REPLACE ", " ";" entries "${CMAKE_MATCH_1}")
      foreach(entry ${entries})
        # libc is the program's own dependency already.
        if(NOT entry MATCHES "^libc6[ ]")
          list(APPEND LANSCRY_LOADED_ON_USE_DEPENDS "${entry}")
        endif()
      endforeach()
    endif()
  endif()
  if(NOT LANSCRY_LOADED_ON_USE_DEPENDS)
    message(WARNING "no package dependency found for ${LANSCRY_LIBSSH_SONAME} and "
                    "${LANSCRY_LIBCRYPTO_SONAME}: the .deb would not depend on them")
  endif()
  string(REPLACE ";" ", " LANSCRY_LOADED_ON_USE_DEPENDS "${LANSCRY_LOADED_ON_USE_DEPENDS}")
endif()
