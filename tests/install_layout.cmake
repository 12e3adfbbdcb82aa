# Installs the build into a fresh prefix and checks where the files land:
#   cmake -DBUILD_DIR=<build> -DPREFIX=<empty folder to use> -DDATADIR=share -DBINDIR=bin -DLIBDIR=lib
#         -DMANDIR=share/man [-DPYTHON_MODULE=<path>]
#         -P install_layout.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
  OUTPUT_QUIET RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

set(expected
  ${BINDIR}/pelarion
  ${BINDIR}/pelarion-cli
  ${DATADIR}/pelarion/Pelarion.txt
  ${DATADIR}/applications/pelarion.desktop
  ${DATADIR}/metainfo/example.pelarion.Pelarion.metainfo.xml
  ${DATADIR}/bash-completion/completions/pelarion-cli
  ${MANDIR}/man1/pelarion.1.gz
  ${MANDIR}/man1/pelarion-cli.1.gz
  ${LIBDIR}/pelarion/pelarion-cli-graphs.so)
foreach(size 16 24 32 48 64 128 256)
  list(APPEND expected ${DATADIR}/icons/hicolor/${size}x${size}/apps/pelarion.png)
endforeach()
# The Python module, where the build has it (PYTHON_MODULE: its path below the prefix).
if(PYTHON_MODULE)
  list(APPEND expected ${PYTHON_MODULE})
endif()

file(GLOB_RECURSE installed RELATIVE "${PREFIX}" "${PREFIX}/*")
list(SORT installed)
list(SORT expected)
if(NOT installed STREQUAL expected)
  list(JOIN installed "\n  " installed_lines)
  list(JOIN expected "\n  " expected_lines)
  message(FATAL_ERROR "Installed:\n  ${installed_lines}\nexpected:\n  ${expected_lines}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
