# The Python support files the programs read from their own folder: data/PythonSupportModules/
# copied to PythonSupportModules/ beside the program files (every program and stand-in lands in
# the build folder), kept up to date by the target python_support_modules. Tests find the copy
# through HUB_TEST_BINARY_DIR and the source files through HUB_TEST_SOURCE_DIR.
function(hub_python_support_modules)
  set(source ${CMAKE_SOURCE_DIR}/data/PythonSupportModules)
  set(destination ${CMAKE_BINARY_DIR}/PythonSupportModules)
  file(GLOB files CONFIGURE_DEPENDS ${source}/*)
  set(copies "")
  foreach(file ${files})
    get_filename_component(name ${file} NAME)
    add_custom_command(OUTPUT ${destination}/${name}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${destination}
      COMMAND ${CMAKE_COMMAND} -E copy ${file} ${destination}/${name}
      DEPENDS ${file} COMMENT "Shipping PythonSupportModules/${name}" VERBATIM)
    list(APPEND copies ${destination}/${name})
  endforeach()
  add_custom_target(python_support_modules ALL DEPENDS ${copies})
endfunction()
