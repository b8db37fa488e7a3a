# The examples that use the public API alone, with the argument each takes
# (under KELM_EXAMPLE_DATA: the source tree's examples/ folder, or the
# installed share/kelm/) and a line it must print. Read by the project's own
# build and by the installed examples' CMakeLists.txt.
set(KELM_INSTALLED_EXAMPLES read_data_file datafile_summary calibration_settings ramp_set_files)
set(KELM_EXAMPLE_read_data_file_ARG ${KELM_EXAMPLE_DATA}/sample.asc)
set(KELM_EXAMPLE_read_data_file_EXPECT "Generated sample: phase 40 x 30")
set(KELM_EXAMPLE_datafile_summary_ARG ${KELM_EXAMPLE_DATA}/sample.asc)
set(KELM_EXAMPLE_datafile_summary_EXPECT "valid points: 1196 of 1200")
set(KELM_EXAMPLE_calibration_settings_ARG ${KELM_EXAMPLE_DATA}/cal/serial_pmi.cal)
set(KELM_EXAMPLE_calibration_settings_EXPECT "instrument: +Bench PMI 2")
set(KELM_EXAMPLE_ramp_set_files_ARG ${KELM_EXAMPLE_DATA}/ramps)
set(KELM_EXAMPLE_ramp_set_files_EXPECT "4 ramps agree with their configuration")
