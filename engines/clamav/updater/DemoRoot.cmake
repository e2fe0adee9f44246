# The updater of the private demo root on this engine (preset
# demo-clamav): <root>/opt/vantor/updater is this updater, its update
# sources name a mirror folder of the root, and the mirror holds the
# ClamAV form of the stand-in mirror's daily base, which has the one
# signature more (the one infected/fresh.html carries) that the installed
# bases lack. Installed after the engine's part of the root.
set(_root "${VT_ROOT_PREFIX}")
set(_out "${CMAKE_CURRENT_BINARY_DIR}/demo")
file(MAKE_DIRECTORY "${_out}")
vt_clamav_demo_ndb("${_out}/vantor-daily.ndb" "${CMAKE_SOURCE_DIR}/data/demo/mirror/daily.vdb")
string(REPLACE " " "%20" _mirror "${_root}/var/vantor/clamav-mirror")
file(WRITE "${_out}/update-sources.conf"
"# The update sources of the demo root: its mirror folder, and none of
# ClamAV's official databases, so that nothing leaves the machine.
ExcludeDatabase main
ExcludeDatabase daily
ExcludeDatabase bytecode
DatabaseCustomURL file://${_mirror}/vantor-daily.ndb
")

install(CODE "
  foreach(_pair IN ITEMS
      \"$<TARGET_FILE:vt_clamav_updater>|\$ENV{DESTDIR}${_root}/opt/vantor/updater\"
      \"${_out}/update-sources.conf|\$ENV{DESTDIR}${_root}/etc/vantorgui-engine-clamav/update-sources.conf\"
      \"${_out}/vantor-daily.ndb|\$ENV{DESTDIR}${_root}/var/vantor/clamav-mirror/vantor-daily.ndb\")
    string(REPLACE \"|\" \";\" _pair \"\${_pair}\")
    list(GET _pair 0 _from)
    list(GET _pair 1 _to)
    message(STATUS \"Engine demo: \${_to}\")
    get_filename_component(_dir \"\${_to}\" DIRECTORY)
    file(MAKE_DIRECTORY \"\${_dir}\")
    file(COPY_FILE \"\${_from}\" \"\${_to}\")
  endforeach()
  # The mirror's copy is the newer one, as a mirror's is after a day.
  execute_process(COMMAND touch -d \"1 day ago\"
                  \"\$ENV{DESTDIR}${_root}/var/vantor/bases/vantor-daily.ndb\")
")
