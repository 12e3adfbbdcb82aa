# A program's --help text and man page, both made from its usage.txt by cmake/make_docs.py:
#   pelarion_usage_docs(<target> <usage.txt> <page.1.in>)
# gives <target> the header usage_text.h (kUsageText) and installs the page as <target>.1.gz.
# Debian's interpreter, as python/ chooses it (another python3 may come first on PATH).
if(NOT DEFINED Python3_EXECUTABLE AND EXISTS /usr/bin/python3)
  set(Python3_EXECUTABLE /usr/bin/python3)
endif()
find_package(Python3 REQUIRED COMPONENTS Interpreter)

function(pelarion_usage_docs target usage page)
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/usage_text)
  set(script ${PROJECT_SOURCE_DIR}/cmake/make_docs.py)
  add_custom_command(OUTPUT ${folder}/usage_text.h
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${Python3_EXECUTABLE} ${script} header ${usage} ${folder}/usage_text.h
    DEPENDS ${usage} ${script}
    COMMENT "Making the --help text of ${target}")
  add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${target}.1.gz
    COMMAND ${Python3_EXECUTABLE} ${script} man ${usage} ${page} ${CMAKE_CURRENT_BINARY_DIR}/${target}.1.gz
      ${PROJECT_VERSION}
    DEPENDS ${usage} ${page} ${script}
    COMMENT "Making the man page of ${target}")
  add_custom_target(${target}_docs ALL DEPENDS ${folder}/usage_text.h ${CMAKE_CURRENT_BINARY_DIR}/${target}.1.gz)
  add_dependencies(${target} ${target}_docs)
  target_sources(${target} PRIVATE ${folder}/usage_text.h)
  target_include_directories(${target} PRIVATE ${folder})
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${target}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
