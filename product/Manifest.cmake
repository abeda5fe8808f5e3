# The product's manifest (Manifest.txt) for the build and the programs.
#
#   tessaly_manifest(ROWS_VAR OUT_DIR)
#
# Sets ROWS_VAR to the payload's files in header order, each "name|from|attributes|date"
# (from: shipped or source), and writes OUT_DIR/product/Manifest.h, the same list and the
# rest of the manifest as C++ constants (namespace product) for the uninstaller.
function(tessaly_manifest rows_var out_dir)
  set(manifest ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/Manifest.txt)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${manifest})
  file(STRINGS ${manifest} lines)
  set(rows)
  set(files "")
  set(shortcuts "")
  set(keys "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^#" OR line STREQUAL "")
      continue()
    endif()
    string(FIND "${line}" " " space)
    string(SUBSTRING "${line}" 0 ${space} kind)
    math(EXPR rest "${space} + 1")
    string(SUBSTRING "${line}" ${rest} -1 value)
    string(REPLACE "\\" "\\\\" cxx "${value}")
    if(kind STREQUAL "product")
      set(product "${cxx}")
    elseif(kind STREQUAL "group")
      set(group "${cxx}")
    elseif(kind STREQUAL "key")
      string(REPLACE "|" ";" f "${cxx}")
      list(GET f 0 root)
      list(GET f 1 path)
      list(GET f 2 role)
      string(APPEND keys "    {\"${root}\", \"${path}\", \"${role}\"},\n")
    elseif(kind STREQUAL "file")
      list(APPEND rows "${value}")
      string(REPLACE "|" ";" f "${value}")
      list(GET f 0 name)
      list(GET f 2 attr)
      list(GET f 3 date)
      string(APPEND files "    {\"${name}\", ${attr}, \"${date}\"},\n")
    elseif(kind STREQUAL "shortcut")
      string(APPEND shortcuts "    \"${cxx}\",\n")
    else()
      message(FATAL_ERROR "${manifest}: unknown line: ${line}")
    endif()
  endforeach()
  set(${rows_var} ${rows} PARENT_SCOPE)
  file(CONFIGURE OUTPUT ${out_dir}/product/Manifest.h CONTENT [[
// Generated from product/Manifest.txt: what an installation of the product consists of.
#pragma once

#include <cstdint>

namespace product {

constexpr const char* kProductName = "@product@";
constexpr const char* kGroupName = "@group@";

struct TManifestKey {
    const char* Root;  // "HKEY_USERS", "HKEY_LOCAL_MACHINE"
    const char* Path;
    const char* Role;  // "product", "vendor", "uninstall"
};
constexpr TManifestKey kKeys[] = {
@keys@};

// The payload's files in the order of the archive's header.
struct TManifestFile {
    const char* Name;
    uint32_t Attributes;
    const char* Date;  // local date-time, "YYYY-MM-DD hh:mm:ss"
};
constexpr TManifestFile kFiles[] = {
@files@};

constexpr const char* kShortcuts[] = {
@shortcuts@};

}  // namespace product
]] @ONLY)
endfunction()
