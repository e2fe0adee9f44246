# The private demo root with this engine as its scanner (preset
# demo-clamav): the same installation as the demo preset, but
# <root>/opt/vantor/vantor is the engine, the bases are ClamAV signatures
# of our own that detect the demo tree's test files, and the system
# configuration names them. Installed after the stand-ins, over them.
set(_root "${VT_ROOT_PREFIX}")
set(_out "${CMAKE_CURRENT_BINARY_DIR}/demo")
file(MAKE_DIRECTORY "${_out}")

# Each stand-in test signature as a ClamAV body signature whose name
# carries its category the way ClamAV names do, so that the report gives
# the same phrase for it. libclamav matches a page only in its normalised
# (lower-case) form, so each gets a second signature for that.
function(_vt_lower_hex hex out)
  string(TOLOWER "${hex}" hex)
  string(LENGTH "${hex}" length)
  math(EXPR last "${length} - 2")
  set(lowered "")
  foreach(at RANGE 0 ${last} 2)
    string(SUBSTRING "${hex}" ${at} 2 byte)
    math(EXPR value "0x${byte}")
    if(value GREATER_EQUAL 65 AND value LESS_EQUAL 90)
      math(EXPR value "${value} + 32" OUTPUT_FORMAT HEXADECIMAL)
      string(SUBSTRING "${value}" 2 -1 byte)
    endif()
    string(APPEND lowered "${byte}")
  endforeach()
  set(${out} "${lowered}" PARENT_SCOPE)
endfunction()

# vt_clamav_demo_ndb(<file> <stand-in base>...): the ClamAV database of
# those bases. The installed ones hold the installed bases' signatures;
# the signature only the mirror's daily base has comes with an update.
function(vt_clamav_demo_ndb file)
set(_ndb "# ClamAV signatures of the demo tree, made from the stand-in's test signatures\n")
foreach(_base IN LISTS ARGN)
  file(STRINGS "${_base}" _lines REGEX "^[A-Za-z]")
  foreach(_line IN LISTS _lines)
    string(REGEX MATCH "^([^ ]+) +([a-z]+) +([0-9a-fA-F]+)" _m "${_line}")
    if(NOT _m)
      continue()
    endif()
    set(_name "${CMAKE_MATCH_1}")
    set(_category "${CMAKE_MATCH_2}")
    set(_hex "${CMAKE_MATCH_3}")
    set(_prefix "Win.Test")
    if(_category STREQUAL "suspicious")
      set(_prefix "Heuristics.Test")
    elseif(_category STREQUAL "adware")
      set(_prefix "PUA.Win.Adware")
    elseif(_category STREQUAL "dialer")
      set(_prefix "PUA.Win.Dialer")
    elseif(_category STREQUAL "joke")
      set(_prefix "PUA.Win.Joke")
    elseif(_category STREQUAL "riskware")
      set(_prefix "PUA.Win.Packer")
    elseif(_category STREQUAL "hacktool")
      set(_prefix "PUA.Win.Tool")
    endif()
    _vt_lower_hex("${_hex}" _page)
    string(APPEND _ndb "${_prefix}.${_name}:0:*:${_hex}\n${_prefix}.${_name}:3:*:${_page}\n")
  endforeach()
endforeach()
file(WRITE "${file}" "${_ndb}")
endfunction()
vt_clamav_demo_ndb("${_out}/vantor-demo.ndb" "${CMAKE_SOURCE_DIR}/data/demo/bases/standin-main.vdb")
vt_clamav_demo_ndb("${_out}/vantor-daily.ndb" "${CMAKE_SOURCE_DIR}/data/demo/bases/daily.vdb")

file(READ "${CMAKE_SOURCE_DIR}/data/demo/vantor32.ini.in" _ini)
string(REGEX REPLACE "\nVirusBase = [^\n]*"
       "\nVirusBase = \"@VT_DEMO_ROOT_QUOTED@/var/vantor/bases/*.ndb\", \"@VT_DEMO_ROOT_QUOTED@/var/vantor/bases/*.hdb\""
       _ini "${_ini}")
file(WRITE "${_out}/vantor32.ini.in" "${_ini}")
string(REPLACE "\"" "\\\"" VT_DEMO_ROOT_QUOTED "${_root}")
configure_file("${_out}/vantor32.ini.in" "${_out}/vantor32.ini" @ONLY)

# Copied, not installed: install() leaves a destination alone that is
# newer than its source, and the stand-ins' were installed a moment ago.
install(CODE "
  foreach(_pair IN ITEMS
      \"$<TARGET_FILE:vt_clamav_vantor>|\$ENV{DESTDIR}${_root}/opt/vantor/vantor\"
      \"${_out}/vantor-demo.ndb|\$ENV{DESTDIR}${_root}/var/vantor/bases/vantor-demo.ndb\"
      \"${_out}/vantor-daily.ndb|\$ENV{DESTDIR}${_root}/var/vantor/bases/vantor-daily.ndb\"
      \"${_out}/vantor32.ini|\$ENV{DESTDIR}${_root}/etc/vantor/vantor32.ini\")
    string(REPLACE \"|\" \";\" _pair \"\${_pair}\")
    list(GET _pair 0 _from)
    list(GET _pair 1 _to)
    message(STATUS \"Engine demo: \${_to}\")
    file(COPY_FILE \"\${_from}\" \"\${_to}\")
  endforeach()
")
