# The per-program suites and the toolkit's once more, against the Windows
# build under Wine: each test starts the .exe of its program through
# tools/wine-run. tools/windows.sh makes that build and Wine's prefix.
# Wine is about three times slower; the timeout only ends a hang.
set(wine_runner HARNESS_RUNNER=${PROJECT_SOURCE_DIR}/tools/wine-run)
foreach(name IN LISTS program_names)
  register_suite(${name}_test PREFIX "wine." LABEL wine ENVIRONMENT ${wine_runner})
endforeach()
register_suite(toolkit_test PREFIX "wine." LABEL wine ENVIRONMENT ${wine_runner})
