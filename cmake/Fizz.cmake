# Shared build settings for every target of the project.

add_library(fizz_options INTERFACE)
target_compile_options(fizz_options INTERFACE -Wall -Wextra -Wpedantic)
# GCC 12 at -O2 reports -Wrestrict inside std::string's own code for "literal" + string (GCC bug
# 105329, a false positive fixed in GCC 13); it says nothing about our code.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(fizz_options INTERFACE -Wno-restrict)
endif()
if(FIZZ_WERROR)
  target_compile_options(fizz_options INTERFACE -Werror)
endif()
if(FIZZ_SANITIZE)
  target_compile_options(fizz_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(fizz_options INTERFACE -fsanitize=address,undefined)
endif()

# fizz_library(NAME SOURCES ... DEPS ...): one library per subsystem folder.
function(fizz_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC fizz_options ${ARG_DEPS})
endfunction()

# fizz_test(NAME SOURCES ... DEPS ... [LABELS ...]): one test program per tested folder.
function(fizz_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE fizz_options GTest::gtest GTest::gmock GTest::gtest_main ${ARG_DEPS})
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}")
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy;FIZZ_RESOURCES=${FIZZ_RESOURCES_DIR};FIZZ_SOURCE=${PROJECT_SOURCE_DIR}"
    TIMEOUT 300
    LABELS "${ARG_LABELS}")
endfunction()

# Adds every listed subfolder that exists, so folders can land one at a time.
# FIZZ_SKIP_DIRS (a list of folder names) leaves folders out while they are being written.
set(FIZZ_SKIP_DIRS "" CACHE STRING "Folder names to leave out of the build")
macro(fizz_subdirectories)
  foreach(dir ${ARGN})
    if(dir IN_LIST FIZZ_SKIP_DIRS)
      continue()
    endif()
    if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt")
      add_subdirectory(${dir})
    endif()
  endforeach()
endmacro()
