# The end-to-end steps the scanner shapes, once more with the engine on
# libclamav as the private root's scanner (preset demo-clamav): the scan
# with its nested findings, Cure (incurable on ClamAV) and Delete, and Stop
# in the middle of large files. Each step expects the engine's outcomes
# (run_session.py --engine clamav).
vt_e2e_test(clamav_scan test_scan.py ENGINE clamav)
vt_e2e_test(clamav_result_actions test_result_actions.py ENGINE clamav)
vt_e2e_test(clamav_stop test_stop.py ENGINE clamav)
