# The Debian packages, made by CPack from the install tree (scripts/package.sh runs it):
#   pelarion          the window program, the report tool and its drawing library, the help text, man
#                     pages, bash completion, desktop entry (with the WAV association), icons, metainfo
#   python3-pelarion  the Python module, with the Dask example under /usr/share/doc/python3-pelarion
# Their dependencies come from dpkg-shlibdeps over the programs and libraries they hold. A description: the
# synopsis on its first line, paragraphs of the long text apart by an empty line (CPack indents them).

# The documents every Debian package carries: the copyright and the changelog.
foreach(package pelarion python3-pelarion)
  set(component ${package})
  if(package STREQUAL "python3-pelarion")
    set(component python)
  endif()
  # The version has no Debian revision (a native package): the changelog is changelog.gz.
  set(changelog ${PROJECT_BINARY_DIR}/debian/${package}/changelog.gz)
  add_custom_command(OUTPUT ${changelog}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/debian/${package}
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/make_docs.py gzip
      ${PROJECT_SOURCE_DIR}/resources/debian/changelog ${changelog} ${PROJECT_VERSION}
    DEPENDS ${PROJECT_SOURCE_DIR}/resources/debian/changelog ${PROJECT_SOURCE_DIR}/cmake/make_docs.py
    COMMENT "Making the Debian changelog of ${package}")
  add_custom_target(${package}_changelog ALL DEPENDS ${changelog})
  install(FILES ${PROJECT_SOURCE_DIR}/resources/debian/copyright ${changelog}
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component} EXCLUDE_FROM_ALL)
endforeach()
if(PELARION_BUILD_PYTHON)
  install(FILES ${PROJECT_SOURCE_DIR}/examples/dask_archive.py
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/python3-pelarion/examples COMPONENT python EXCLUDE_FROM_ALL)
endif()

set(CPACK_PACKAGE_NAME pelarion)
set(CPACK_PACKAGE_VENDOR "The Pelarion developers")
set(CPACK_PACKAGE_CONTACT "The Pelarion developers <pelarion@example.invalid>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL pelarion)
if(PELARION_BUILD_PYTHON)
  list(APPEND CPACK_COMPONENTS_ALL python)
endif()
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://example.invalid/pelarion/)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CPACK_PACKAGE_CONTACT})

set(CPACK_DEBIAN_PELARION_PACKAGE_NAME pelarion)
set(CPACK_COMPONENT_PELARION_DESCRIPTION "statistical analysis of PCM WAV files
Pelarion reports, for each WAV file, its size, channels, sample rate,
resolution and playing time, and per channel the lowest and highest sample,
the average and the RMS level; it draws level graphs and spectrograms and
measures loudness, true peak, clipping, effective bits, silence and
correlation.

This package holds the window program (pelarion) and the report tool
(pelarion-cli), which writes the same report, TSV or JSON lines for any number
of files and folders without a window.")

set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-pelarion)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
set(CPACK_COMPONENT_PYTHON_DESCRIPTION "statistical analysis of PCM WAV files (Python 3 module)
Pelarion reports, for each WAV file, its channels, sample rate, resolution and
playing time, and per channel the lowest and highest sample, the average and
the RMS level.

This package holds the Python 3 module pelarion, which gives the figures of
the report tool's rows as dicts, and an example that analyses an archive with
Dask.")
# The module is built for this interpreter's ABI: the range dh_python3 would give it. Python libraries
# have no shlibs, so dpkg-shlibdeps cannot name it.
math(EXPR PELARION_PYTHON_NEXT_MINOR "${Python3_VERSION_MINOR} + 1")
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
  "python3 (>= 3.${Python3_VERSION_MINOR}~), python3 (<< 3.${PELARION_PYTHON_NEXT_MINOR})")
set(CPACK_DEBIAN_PYTHON_PACKAGE_SUGGESTS "python3-dask, python3-distributed")

include(CPack)
