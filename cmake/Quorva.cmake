# quorva_library(<target> DIR <folder> [WIDGETS] LIBS <libs...>)
# Every .cpp (and .ui) directly in <folder> belongs to the target; subfolders
# are targets of their own. A folder with no sources yet gives an empty
# interface target so that dependants still link.
function(quorva_library name)
  cmake_parse_arguments(Q "WIDGETS" "DIR" "LIBS" ${ARGN})
  if(NOT Q_WIDGETS)
    set_property(GLOBAL APPEND PROPERTY QUORVA_ENGINE_DIRS ${Q_DIR})
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/${Q_DIR}/*.cpp
       ${CMAKE_SOURCE_DIR}/${Q_DIR}/*.h
       ${CMAKE_SOURCE_DIR}/${Q_DIR}/*.ui
       ${CMAKE_SOURCE_DIR}/${Q_DIR}/*.qrc)
  set(cpps ${srcs})
  list(FILTER cpps INCLUDE REGEX "\\.cpp$")
  if(cpps)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${Q_LIBS})
    set_target_properties(${name} PROPERTIES AUTOMOC ON AUTOUIC ON AUTORCC ON
                          POSITION_INDEPENDENT_CODE ON)
    # A library compiles as a few unity files: the Qt and standard headers
    # are most of what each source costs, and so are parsed once a batch.
    # No precompiled header here: a batch parses the headers once, and
    # loading one of Qt cost about as much as parsing them (the test programs,
    # one source each, share one; see tests/CMakeLists.txt).
    set_target_properties(${name} PROPERTIES UNITY_BUILD ${QUORVA_UNITY_BUILD}
                          UNITY_BUILD_BATCH_SIZE ${QUORVA_UNITY_BATCH})
    # In a unity file GCC takes every source but the first for a header and
    # then warns of file-local types inside a source's own classes.
    if(QUORVA_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
    endif()
    quorva_include_check(${name} ${srcs})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${Q_LIBS})
  endif()
endfunction()

# quorva_tests(<folder> <library>): every *Test.cpp in tests/<folder> is one
# test program; the other .cpp files there are shared test helpers.
function(quorva_tests folder lib mainlib)
  set(dir ${CMAKE_SOURCE_DIR}/tests/${folder})
  file(GLOB tests CONFIGURE_DEPENDS ${dir}/*Test.cpp)
  file(GLOB all CONFIGURE_DEPENDS ${dir}/*.cpp)
  set(helpers ${all})
  if(tests)
    list(REMOVE_ITEM helpers ${tests})
  endif()
  string(REPLACE "/" "_" tag ${folder})
  # Only sources that declare Qt objects get moc: the moc step of every other
  # test program cost more than many of their compiles.
  set(moc_pattern "Q_OBJECT|Q_GADGET|Q_NAMESPACE|\\.moc\"")
  if(helpers)
    add_library(testhelpers_${tag} STATIC ${helpers})
    target_link_libraries(testhelpers_${tag} PUBLIC ${lib} ${mainlib})
    target_precompile_headers(testhelpers_${tag} REUSE_FROM ${mainlib})
    set(moc OFF)
    foreach(h ${helpers})
      file(READ ${h} text)
      if(text MATCHES "${moc_pattern}")
        set(moc ON)
      endif()
    endforeach()
    set_target_properties(testhelpers_${tag} PROPERTIES AUTOMOC ${moc})
    set(extra testhelpers_${tag})
  endif()
  foreach(t ${tests})
    get_filename_component(base ${t} NAME_WE)
    set(exe ${tag}_${base})
    add_executable(${exe} ${t})
    target_link_libraries(${exe} PRIVATE ${extra} ${lib} ${mainlib})
    target_precompile_headers(${exe} REUSE_FROM ${mainlib})
    file(READ ${t} text)
    if(text MATCHES "${moc_pattern}")
      set_target_properties(${exe} PROPERTIES AUTOMOC ON)
    endif()
    target_compile_definitions(${exe} PRIVATE
      QUORVA_SOURCE_DIR="${CMAKE_SOURCE_DIR}" QUORVA_TEST_DATA="${dir}/data")
    # Each program is one entry and runs whole, shuffled: a case must not
    # depend on what another case left behind, and one process per case cost
    # more than most cases. One failing case names itself in the output.
    add_test(NAME ${exe} COMMAND ${exe} --gtest_shuffle)
    set_tests_properties(${exe} PROPERTIES TIMEOUT 600 LABELS ${tag})
    # Programs with PostgreSQL cases use the run's one server: they require
    # its fixture and find it through the environment.
    if(text MATCHES "Backend::PostgreSQL")
      set_tests_properties(${exe} PROPERTIES FIXTURES_REQUIRED PgServer
                           ENVIRONMENT QUORVA_PG_TESTSERVER=${QUORVA_PG_FOLDER})
    endif()
  endforeach()
  if(EXISTS ${dir}/tests.cmake)
    include(${dir}/tests.cmake)
  endif()
endfunction()

# quorva_include_check(<target> <sources...>): every source of a unity target
# compiles once more on its own, as does every header that no source of its
# name includes first. A unity file hides an include a source lacks when an
# earlier source of its batch has it; the first source of a batch has none
# before it and is left out. Only the compiler's verdict is wanted: no code
# is generated (-fsyntax-only through scripts/nur-pruefen).
function(quorva_include_check name)
  if(QUORVA_FUZZ)
    return()
  endif()
  set(alone)
  set(srcs ${ARGN})
  if(QUORVA_UNITY_BUILD)
    # Batches take the sources in the target's order (CMake's unity build).
    set(position 0)
    foreach(src ${srcs})
      get_source_file_property(skip ${src} SKIP_UNITY_BUILD_INCLUSION)
      if(src MATCHES "\\.cpp$" AND NOT skip)
        math(EXPR erster "${position} % ${QUORVA_UNITY_BATCH}")
        if(NOT erster EQUAL 0)
          list(APPEND alone ${src})
        endif()
        math(EXPR position "${position} + 1")
      endif()
    endforeach()
  endif()
  foreach(h ${srcs})
    if(NOT h MATCHES "\\.h$")
      continue()
    endif()
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${h})
    string(REGEX REPLACE "\\.h$" ".cpp" cpp ${h})
    set(first "")
    if(EXISTS ${cpp})
      file(STRINGS ${cpp} first REGEX "^#include" LIMIT_COUNT 1)
    endif()
    if(NOT first STREQUAL "#include \"${rel}\"")
      string(MAKE_C_IDENTIFIER ${rel} tu)
      set(tu ${CMAKE_CURRENT_BINARY_DIR}/includecheck/${tu}.cpp)
      file(CONFIGURE OUTPUT ${tu} CONTENT "#include \"${rel}\"\n" @ONLY)
      list(APPEND alone ${tu})
    endif()
  endforeach()
  if(NOT alone)
    return()
  endif()
  add_library(includecheck_${name} OBJECT ${alone})
  target_link_libraries(includecheck_${name} PRIVATE ${name})
  # moc and uic output of the library itself, which its sources include.
  target_include_directories(includecheck_${name} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/include)
  target_compile_options(includecheck_${name} PRIVATE -O0 -g0)
  # Only checked, not compiled: no code is generated (scripts/nur-pruefen).
  set_target_properties(includecheck_${name} PROPERTIES
                        CXX_COMPILER_LAUNCHER "${QUORVA_NUR_PRUEFEN}")
  set_target_properties(includecheck_${name} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF UNITY_BUILD OFF)
  add_dependencies(includecheck_${name} ${name})
endfunction()
