# The test run's own PostgreSQL server (tests/support/pg_server.sh), started once for the
# tests that need it and stopped after the last of them.
set(SK_TEST_PG_DIR ${CMAKE_BINARY_DIR}/pg-test)
set(SK_TEST_PG_SCRIPT ${PROJECT_SOURCE_DIR}/tests/support/pg_server.sh)

# sk_add_qtest(<name> SOURCES <files...> LIBS <libraries...> [LABELS <labels...>]
#              [TIMEOUT <seconds>] [PG_SERVER] [ON_SERVER_TOO])
# A Qt Test program linked against the program's library it tests (LIBS), run offscreen with
# its own settings and runtime folders so that nothing touches the real user's. With
# PG_SERVER it runs against the test server, its URI in SK_TEST_PG_URI. With ON_SERVER_TOO it
# also runs a second time as <name>_server, its data on the test server (SK_TEST_ENGINE=server,
# see tests/support/TestEnv.h); tests of the data file's own behaviour skip themselves there.
function(sk_add_qtest name)
    cmake_parse_arguments(ARG "PG_SERVER;ON_SERVER_TOO" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
    if(NOT ARG_LIBS)
        message(FATAL_ERROR "sk_add_qtest(${name}): name the library it tests with LIBS")
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} sk_testsupport Qt6::Test)
    if(ARG_PG_SERVER)
        add_test(NAME ${name}
            COMMAND bash ${SK_TEST_PG_SCRIPT} run ${SK_TEST_PG_DIR} $<TARGET_FILE:${name}>)
        set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED sk_pg_server)
    else()
        add_test(NAME ${name} COMMAND ${name})
    endif()
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    set(home ${CMAKE_BINARY_DIR}/test-home/${name})
    file(MAKE_DIRECTORY ${home}/config ${home}/runtime)
    file(CHMOD ${home}/runtime DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
    set(environment "QT_QPA_PLATFORM=offscreen;XDG_CONFIG_HOME=${home}/config;XDG_RUNTIME_DIR=${home}/runtime;HOME=${home};QTEST_FUNCTION_TIMEOUT=120000;LC_ALL=C.UTF-8")
    set_tests_properties(${name} PROPERTIES
        TIMEOUT ${ARG_TIMEOUT}
        LABELS "${ARG_LABELS}"
        ENVIRONMENT "${environment}")
    if(ARG_ON_SERVER_TOO)
        set(home ${CMAKE_BINARY_DIR}/test-home/${name}_server)
        file(MAKE_DIRECTORY ${home}/config ${home}/runtime)
        file(CHMOD ${home}/runtime DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
        add_test(NAME ${name}_server
            COMMAND bash ${SK_TEST_PG_SCRIPT} run ${SK_TEST_PG_DIR} $<TARGET_FILE:${name}>)
        set_tests_properties(${name}_server PROPERTIES
            FIXTURES_REQUIRED "sk_pg_server;sk_pg_template"
            TIMEOUT ${ARG_TIMEOUT}
            LABELS "${ARG_LABELS};server"
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen;XDG_CONFIG_HOME=${home}/config;XDG_RUNTIME_DIR=${home}/runtime;HOME=${home};QTEST_FUNCTION_TIMEOUT=120000;LC_ALL=C.UTF-8;SK_TEST_ENGINE=server")
    endif()
endfunction()
