# velmorant_add_test(<name> SOURCES <files...> [LIBS <targets...>] [CONCURRENCY] [PEERS] [GUI] [CRASH])
#
# One GoogleTest binary, registered as one ctest test (one process per binary
# keeps sanitizer builds fast). CONCURRENCY marks tests that run a second time
# in the ThreadSanitizer build (the only ones built there); PEERS marks tests
# that talk to the loopback test peers started by scripts/with-peers: run
# without them, such a binary fails before its first test, saying so. GUI runs
# the binary with a QApplication instead of a QCoreApplication. CRASH marks the
# tests of the crash reports and the installed program, which also run against
# the Release build that users run: the target crash_tests builds them alone.
if(NOT TARGET crash_tests)
  add_custom_target(crash_tests)
endif()
function(velmorant_add_test name)
  cmake_parse_arguments(ARG "CONCURRENCY;PEERS;GUI;CRASH" "" "SOURCES;LIBS" ${ARGN})
  if(VELMORANT_SANITIZER STREQUAL "thread" AND NOT ARG_CONCURRENCY)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  if(ARG_PEERS)
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/PeersRequired.cpp)
  endif()
  target_link_libraries(${name} PRIVATE velmorant_testsupport ${ARG_LIBS})
  if(ARG_GUI)
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/GuiTestApplication.cpp)
    target_link_libraries(${name} PRIVATE Qt6::Widgets)
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set(labels "")
  if(ARG_CONCURRENCY)
    list(APPEND labels concurrency)
  endif()
  if(ARG_PEERS)
    list(APPEND labels peers)
  endif()
  if(ARG_CRASH)
    list(APPEND labels crash)
    add_dependencies(crash_tests ${name})
  endif()
  set_tests_properties(${name} PROPERTIES LABELS "${labels}" TIMEOUT 300
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
