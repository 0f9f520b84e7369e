# Install rules and packages: a .deb of the native build, a .zip of the Windows build.
include(GNUInstallDirs)

set(CAPWAV_PROGRAMS capwav capwav-info capwav-edit)
if(WIN32)
  # The zip holds the programs, the README, the licence, the notices of the libraries compiled in
  # and an example schedule side by side, the text files with the line ends Windows editors expect.
  install(TARGETS ${CAPWAV_PROGRAMS} RUNTIME DESTINATION .)
  foreach(text README.md examples/schedule.txt LICENSE packaging/copyright)
    get_filename_component(name ${text} NAME)
    if(name STREQUAL "LICENSE")
      set(name LICENSE.txt)
    elseif(name STREQUAL "copyright")
      set(name COPYRIGHT.txt)
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${text})
    file(READ ${text} content)
    string(REPLACE "\n" "\r\n" content "${content}")
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/zip/${name} "${content}")
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/zip/${name} DESTINATION .)
  endforeach()
else()
  install(TARGETS ${CAPWAV_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # Debian wants man pages and the changelog compressed, reproducibly (no time stamp inside).
  find_program(GZIP gzip REQUIRED)
  set(compressed)
  foreach(page capwav capwav-info capwav-edit)
    configure_file(man/${page}.1.in ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.1 @ONLY)
    list(APPEND compressed ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.1.gz)
    add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.1.gz
                       COMMAND ${GZIP} -9nkf ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.1
                       DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/man/${page}.1.in VERBATIM)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endforeach()
  configure_file(packaging/changelog.in ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog @ONLY)
  add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog.gz
                     COMMAND ${GZIP} -9nkf ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog
                     DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/packaging/changelog.in VERBATIM)
  list(APPEND compressed ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog.gz)
  add_custom_target(compressed_docs ALL DEPENDS ${compressed})
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog.gz packaging/copyright
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

set(CPACK_PACKAGE_NAME capwav)
set(CPACK_PACKAGE_VENDOR "The capwav developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# The synopsis comes from the summary; this is the extended description beneath it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "capwav wraps raw captures of interleaved 16-bit I/Q samples from
software-defined radios, byte for byte, in RIFF/WAVE (or RF64) files with
an auxi chunk that records the centre frequency and the start and stop
times, so that SDR playback software can place each recording in
frequency and time. Frequencies and sample rates come from a plain-text
schedule; what it lacks is asked for on the console.
.
capwav-info shows what an I/Q WAV file holds (format, frequency, times,
whether the data is complete), can describe it as SigMF metadata, and
draws a waterfall picture of its spectrum over time, with the radio
frequency and the UTC clock on its axes. It finds recordings whose header
no longer matches their data (sizes wrapped past 4 GiB, capped or never
written) and mends them into whole RIFF or RF64 copies.
.
capwav-edit cuts a span of a recording by seconds or UTC clock time,
joins consecutive recordings, splits large ones by size or duration, and
makes plain 44-byte-header copies for fixed-header players, every sample
unchanged and the auxi's times made right. It imports other programs'
recordings (SigMF, WAVs of any sample type, raw captures named with their
settings), extracts narrow channels at any rate with the Doppler shift of
a satellite taken out, demodulates FM, AM and SSB to audio, and exports
raw captures and SigMF recordings for other programs.")
set(CPACK_PACKAGE_CONTACT "The capwav developers <developers@capwav.org>")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://capwav.org/")
set(CPACK_RESOURCE_FILE_README ${CMAKE_CURRENT_SOURCE_DIR}/README.md)
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME capwav-${PROJECT_VERSION}-win32)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  set(CPACK_GENERATOR DEB)
endif()
include(CPack)
