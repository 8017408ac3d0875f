# Helpers shared by every folder of the project.

# With Ninja, moc runs again only when a file it already scanned changes, so a
# new header with Q_OBJECT in a globbed folder would never be moc'ed. When a
# target's source list differs from the one of the last configure, its moc
# step is marked out of date by removing its time stamp.
function(ol_autogen_follows_sources target srcs)
  set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.txt")
  set(old "")
  if(EXISTS "${list_file}")
    file(READ "${list_file}" old)
  endif()
  if(NOT old STREQUAL "${srcs}")
    file(WRITE "${list_file}" "${srcs}")
    file(REMOVE "${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp")
  endif()
endfunction()

# Test and benchmark programs of a Debug build keep line tables only (-g1):
# a failure's backtrace still names files and lines, and full debug
# information of their many template-heavy sources would cost about a third
# of their compile time. The libraries keep full debug information.
function(ol_line_tables_only target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:Debug>:-g1>)
endfunction()

# ol_glob_sources(<var> <dir> [<subfolder>...]): every .cpp/.h in <dir> and
# in the named subfolders of it (one level, not below).
function(ol_glob_sources var dir)
  set(patterns "${dir}/*.cpp" "${dir}/*.h")
  foreach(sub IN LISTS ARGN)
    list(APPEND patterns "${dir}/${sub}/*.cpp" "${dir}/${sub}/*.h")
  endforeach()
  file(GLOB srcs CONFIGURE_DEPENDS ${patterns})
  set(${var} "${srcs}" PARENT_SCOPE)
endfunction()

# ol_add_library(<target> [DIR <dir>] [SUBDIRS <subfolders...>]
#                [UNITS <names...>] [EXCLUDE <names...>] DEPS <libs...>)
# One static library from every .cpp/.h in the calling folder (or DIR) and in
# the SUBDIRS named, which are rooms of the same target.
# Includes are rooted at the project folder: #include "core/text/TextUtils.h".
# UNITS takes only the named units of the folder (<name>.h and <name>.cpp)
# and EXCLUDE leaves them out, so that a folder can give its widget-free
# units a target of their own beside the one of its widgets.
function(ol_add_library target)
  cmake_parse_arguments(A "" "DIR" "DEPS;SUBDIRS;UNITS;EXCLUDE" ${ARGN})
  if(NOT A_DIR)
    set(A_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
  ol_glob_sources(srcs "${A_DIR}" ${A_SUBDIRS})
  if(A_UNITS)
    set(picked "")
    foreach(unit IN LISTS A_UNITS)
      list(APPEND picked "${A_DIR}/${unit}.cpp" "${A_DIR}/${unit}.h")
    endforeach()
    set(kept "")
    foreach(src IN LISTS srcs)
      if(src IN_LIST picked)
        list(APPEND kept "${src}")
      endif()
    endforeach()
    set(srcs "${kept}")
  endif()
  foreach(unit IN LISTS A_EXCLUDE)
    list(REMOVE_ITEM srcs "${A_DIR}/${unit}.cpp" "${A_DIR}/${unit}.h")
  endforeach()
  if(NOT srcs)
    # A layer with no code yet still passes on its dependencies.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${target} INTERFACE ${A_DEPS})
    return()
  endif()
  add_library(${target} STATIC ${srcs})
  target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${target} PUBLIC ${A_DEPS})
  ol_autogen_follows_sources(${target} "${srcs}")
  ol_pch(${target})
endfunction()

# ol_add_test(<area> DEPS <libs...> [SUBDIRS <subfolders...>] [GUI])
# One GoogleTest program per test area from every .cpp in the calling folder
# and the SUBDIRS named; each test case becomes a ctest test labelled <area>. Fixture files live in
# the folder's "data" subfolder, reachable through dataPath() of the test support.
# GUI tests get a QApplication on the offscreen platform. SERIAL tests run
# alone (each starts a heavy outside program that must not compete).
function(ol_add_test area)
  cmake_parse_arguments(A "GUI;SERIAL" "" "DEPS;SUBDIRS" ${ARGN})
  ol_glob_sources(srcs "${CMAKE_CURRENT_SOURCE_DIR}" ${A_SUBDIRS})
  if(NOT srcs)
    return()
  endif()
  set(target test_${area})
  add_executable(${target} ${srcs})
  ol_line_tables_only(${target})
  ol_autogen_follows_sources(${target} "${srcs}")
  set_target_properties(${target} PROPERTIES OL_TEST_PROGRAM TRUE)
  ol_pch(${target})
  if(A_GUI)
    target_link_libraries(${target} PRIVATE ol_test_main_gui)
  else()
    target_link_libraries(${target} PRIVATE ol_test_main)
  endif()
  target_link_libraries(${target} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock)
  # Relative to the source root (found at run time): an absolute path here
  # would make every clone compile the test sources anew.
  file(RELATIVE_PATH data_dir "${PROJECT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}/data")
  target_compile_definitions(${target} PRIVATE OL_TEST_DATA_DIR="${data_dir}")
  set(serial FALSE)
  if(A_SERIAL)
    set(serial TRUE)
  endif()
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${area} ENVIRONMENT "QT_QPA_PLATFORM=offscreen" RUN_SERIAL ${serial})
endfunction()

# ol_add_bench(<name> DEPS <libs...>): a benchmark program bench_<name> from <name>.cpp.
function(ol_add_bench name)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  add_executable(bench_${name} "${CMAKE_CURRENT_SOURCE_DIR}/${name}.cpp")
  target_link_libraries(bench_${name} PRIVATE ${A_DEPS})
  ol_line_tables_only(bench_${name})
endfunction()

# ol_add_engine_test(<area>)
# One test program whose table of cases runs on every engine (the value-
# parameterized cases are named "<case>/<engine>"); each engine's cases get
# the label <area>_<engine>. ctest takes -L as a pattern, so -L <area> runs
# them all. (One label per test: a list of labels would be split among the
# property arguments by gtest_discover_tests.) The engines are those of
# tests/support/TestEngines.h.
function(ol_add_engine_test area)
  set(engines sqlite postgres mysql firebird duckdb odbc_postgres odbc_sqlite)
  set(target test_${area})
  ol_glob_sources(srcs "${CMAKE_CURRENT_SOURCE_DIR}")
  add_executable(${target} ${srcs})
  ol_line_tables_only(${target})
  set_target_properties(${target} PROPERTIES OL_TEST_PROGRAM TRUE)
  ol_pch(${target})
  target_link_libraries(${target} PRIVATE ol_test_main ol_test_engines db_access db_access_drivers GTest::gtest
    GTest::gmock)
  foreach(engine IN LISTS engines)
    gtest_discover_tests(${target}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      TEST_FILTER "*/${engine}"
      PROPERTIES LABELS ${area}_${engine} ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endforeach()
endfunction()

# Precompiled headers. The standard, Qt and test-framework headers that most
# sources include are parsed once for each kind of target instead of once for
# each source. A target's kind is the highest Qt module it reaches (core, gui,
# widgets), and for test programs whether they link Qt's test library; one
# holder target per kind builds the header and the targets of that kind reuse
# it. The headers are named in angle brackets only, so that the generated
# header reads the same in every clone and the compiler cache serves the
# precompiled header (and so every source that uses it) to a clone elsewhere.
option(OL_PCH "Precompile the common standard and Qt headers" ON)
set_property(GLOBAL PROPERTY OL_PCH_TARGETS "")

set(OL_PCH_HEADERS_CORE
  <algorithm> <atomic> <cstdint> <functional> <map> <memory> <mutex> <optional> <set>
  <string> <thread> <utility> <vector>
  <QByteArray> <QChar> <QCoreApplication> <QDate> <QDateTime> <QDir> <QElapsedTimer> <QFile>
  <QFileInfo> <QHash> <QList> <QMap> <QObject> <QPointer> <QRegularExpression> <QString>
  <QStringList> <QStringView> <QTime> <QVariant>)
set(OL_PCH_HEADERS_GUI
  <QColor> <QFont> <QFontMetrics> <QGuiApplication> <QKeyEvent> <QPainter>)
set(OL_PCH_HEADERS_WIDGETS
  <QAction> <QApplication> <QCheckBox> <QComboBox> <QDialog> <QFormLayout> <QGroupBox>
  <QHBoxLayout> <QHeaderView> <QLabel> <QLineEdit> <QMenu> <QPlainTextEdit> <QPushButton>
  <QStyle> <QTabWidget> <QToolBar> <QToolButton> <QVBoxLayout> <QWidget>)

# ol_pch(<target>): the target takes the precompiled header of its kind.
function(ol_pch target)
  if(OL_PCH)
    set_property(GLOBAL APPEND PROPERTY OL_PCH_TARGETS ${target})
  endif()
endfunction()

# Every target <target> links, directly or through others (link-only and
# other generator expressions are read as the library they name).
function(_ol_link_closure target out)
  set(seen "")
  set(todo ${target})
  while(todo)
    list(POP_FRONT todo t)
    if(t IN_LIST seen OR NOT TARGET ${t})
      continue()
    endif()
    list(APPEND seen ${t})
    get_target_property(aliased ${t} ALIASED_TARGET)
    if(aliased)
      list(APPEND todo ${aliased})
    endif()
    set(libs "")
    get_target_property(type ${t} TYPE)
    get_target_property(imported ${t} IMPORTED)
    if(NOT imported AND NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(l ${t} LINK_LIBRARIES)
      if(l)
        list(APPEND libs ${l})
      endif()
    endif()
    get_target_property(l ${t} INTERFACE_LINK_LIBRARIES)
    if(l)
      list(APPEND libs ${l})
    endif()
    foreach(lib IN LISTS libs)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" lib "${lib}")
      if(NOT lib MATCHES "^\\$<")
        list(APPEND todo ${lib})
      endif()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# The moc file of a target none of whose headers declares a meta-object is
# empty (a source's own meta-objects go into the .moc file it includes): it
# is compiled without the precompiled header, whose loading alone would cost
# more than the file.
function(_ol_pch_skip_empty_moc target)
  get_target_property(srcs ${target} SOURCES)
  foreach(src IN LISTS srcs)
    if(src MATCHES "\\.h$" AND EXISTS "${src}")
      file(STRINGS "${src}" meta REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE" LIMIT_COUNT 1)
      if(meta)
        return()
      endif()
    endif()
  endforeach()
  get_target_property(bin ${target} BINARY_DIR)
  set_source_files_properties("${bin}/${target}_autogen/mocs_compilation.cpp" TARGET_DIRECTORY ${target}
    PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# Gives every target named with ol_pch the header of its kind; called once,
# after every target is defined.
function(ol_pch_apply)
  get_property(targets GLOBAL PROPERTY OL_PCH_TARGETS)
  set(holders "")
  foreach(target IN LISTS targets)
    _ol_link_closure(${target} closure)
    set(libs Qt6::Core)
    set(headers ${OL_PCH_HEADERS_CORE})
    set(kind core)
    if(Qt6::Gui IN_LIST closure)
      set(libs Qt6::Gui)
      list(APPEND headers ${OL_PCH_HEADERS_GUI})
      set(kind gui)
    endif()
    if(Qt6::Widgets IN_LIST closure)
      set(libs Qt6::Widgets)
      list(APPEND headers ${OL_PCH_HEADERS_WIDGETS})
      set(kind widgets)
    endif()
    # The office's headers need definitions (GCC, UNX, ...) in every source that
    # reaches them; a header precompiled without them would not be used.
    # (The office writer's own few sources go without.)
    if(target STREQUAL "export_calc")
      continue()
    elseif(export_calc IN_LIST closure)
      list(APPEND libs export_calc)
      set(kind ${kind}_office)
    endif()
    get_target_property(test_program ${target} OL_TEST_PROGRAM)
    if(test_program)
      list(APPEND libs GTest::gtest)
      list(APPEND headers <gtest/gtest.h>)
      set(kind ${kind}_test)
      if(Qt6::Test IN_LIST closure)
        list(APPEND libs Qt6::Test)
        list(APPEND headers <QTest>)
        set(kind ${kind}_qttest)
        # Qt's test header reads QT_NETWORK_LIB.
        if(Qt6::Network IN_LIST closure)
          list(APPEND libs Qt6::Network)
          set(kind ${kind}_network)
        endif()
      endif()
    endif()
    set(holder ol_pch_${kind})
    if(NOT holder IN_LIST holders)
      list(APPEND holders ${holder})
      set(src "${PROJECT_BINARY_DIR}/pch/${holder}.cpp")
      if(NOT EXISTS "${src}")
        file(WRITE "${src}" "// Holds the precompiled header of its kind of target.\n")
      endif()
      add_library(${holder} STATIC "${src}")
      set_target_properties(${holder} PROPERTIES AUTOMOC OFF)
      target_link_libraries(${holder} PRIVATE ${libs})
      if(test_program)
        ol_line_tables_only(${holder})
      endif()
      target_precompile_headers(${holder} PRIVATE ${headers})
    endif()
    target_precompile_headers(${target} REUSE_FROM ${holder})
    _ol_pch_skip_empty_moc(${target})
  endforeach()
endfunction()
