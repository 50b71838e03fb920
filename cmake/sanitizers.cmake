# Builds with the compiler's sanitizers, each in a build folder of its own:
#
#   cmake -B build-asan -DMERIX_SANITIZE=address,undefined   (make test-asan)
#   cmake -B build-tsan -DMERIX_SANITIZE=thread              (make test-tsan)
#
# Every finding stops the program (no recovery), so a test that meets one fails. Qt is not built
# for ThreadSanitizer: its event queue hands data between threads in ways the sanitizer cannot
# see, so a thread-sanitized build leaves out the test programs that link Qt (merix.cmake).
set(MERIX_SANITIZE "" CACHE STRING "Sanitizers to build with (address,undefined or thread)")

if(MERIX_SANITIZE)
  add_compile_options(-fsanitize=${MERIX_SANITIZE} -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${MERIX_SANITIZE})
  # -O1 compiles the instrumented code in less time than -O2 and keeps the reports' stacks
  # closer to the source (less inlining).
  if(CMAKE_BUILD_TYPE MATCHES "^(RelWithDebInfo|Release)$")
    add_compile_options(-O1)
  endif()
endif()

if(MERIX_SANITIZE MATCHES "thread")
  set(MERIX_TESTS_WITH_QT OFF)
else()
  set(MERIX_TESTS_WITH_QT ON)
endif()
