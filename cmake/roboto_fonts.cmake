# The two Roboto faces of the invoice PDF, copied from Debian's fonts-roboto into the
# resources as assets/Roboto-Regular.ttf and assets/Roboto-Medium.ttf. The PDF never falls
# back to another font, so a missing file stops the build here.
set(_roboto_dirs
  /usr/share/fonts/truetype/roboto/unhinted/RobotoTTF
  /usr/share/fonts/truetype/roboto/hinted
  /usr/share/fonts/truetype/roboto/unhinted
  /usr/share/fonts/truetype/roboto)
set(_roboto_out ${CMAKE_CURRENT_BINARY_DIR}/roboto)
set(_roboto_qrc "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n  <qresource prefix=\"/assets\">\n")
foreach(_face Regular Medium)
  find_file(VELMORA_ROBOTO_${_face} Roboto-${_face}.ttf PATHS ${_roboto_dirs} NO_DEFAULT_PATH)
  if(NOT VELMORA_ROBOTO_${_face})
    message(FATAL_ERROR "Roboto-${_face}.ttf not found: install fonts-roboto (scripts/bootstrap does)")
  endif()
  configure_file(${VELMORA_ROBOTO_${_face}} ${_roboto_out}/Roboto-${_face}.ttf COPYONLY)
  string(APPEND _roboto_qrc "    <file>Roboto-${_face}.ttf</file>\n")
endforeach()
string(APPEND _roboto_qrc "  </qresource>\n</RCC>\n")
file(CONFIGURE OUTPUT ${_roboto_out}/roboto.qrc CONTENT "${_roboto_qrc}")
list(APPEND _qrc_files ${_roboto_out}/roboto.qrc)
