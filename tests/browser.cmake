# The suites that drive programs in windows run again against the web
# build, each program its page in a private headless Chromium (see
# harness/browser_display.cpp), on the site in WEB_SITE_DIR. `ctest -L
# browser` runs only these. A browser keeps about two cores busy (its own
# process, the page's and SwiftShader's), so CTest counts a test as two.
foreach(suite IN LISTS program_names)
  register_suite(${suite}_test PREFIX "browser." LABEL browser PROCESSORS 2
                 ENVIRONMENT HARNESS_DISPLAY=browser)
endforeach()
register_suite(hardening_test PREFIX "browser." LABEL browser PROCESSORS 2
               ENVIRONMENT HARNESS_DISPLAY=browser)

# The browser display itself, against stand-in pages of its own.
add_executable(browser_display_test browser_display_test.cpp)
target_link_libraries(browser_display_test PRIVATE harness program_list test_pictures
                      GTest::gtest_main)
target_compile_definitions(browser_display_test PRIVATE
                           FIXTURE_SITE_DIR="${source_copy}/tests/browser_site")
add_dependencies(browser_display_test source_copy)
register_suite(browser_display_test LABEL browser PROCESSORS 2)

# The web build's pages at a device pixel ratio of 2: the scaled-screen
# suite (built in CMakeLists.txt) on the browser display.
register_suite(scaled_test PREFIX "browser." LABEL browser PROCESSORS 2
               ENVIRONMENT HARNESS_DISPLAY=browser)

# The site's own pages: where they cannot run their programs (no WebGL 2,
# a failed download, opened from disk), their headings, and the index.
add_executable(site_test site_test.cpp)
target_link_libraries(site_test PRIVATE harness program_list nlohmann_json::nlohmann_json
                      GTest::gtest_main)
target_compile_definitions(site_test PRIVATE WEB_SITE_DIR="${WEB_SITE_DIR}"
                                             SOURCE_DIR="${PROJECT_SOURCE_DIR}")
register_suite(site_test LABEL browser PROCESSORS 2)
