# The manual page and the package's documentation. Debian wants them gzipped
# with -9n (no name, no time stamp, so every build gives the same bytes).
# Installing never builds, so each install compresses them afresh into the
# build tree before copying them.
set(tolvane_gzipped ${CMAKE_BINARY_DIR}/gzipped)
foreach(source data/tolvane.1 data/changelog)
  get_filename_component(name ${source} NAME)
  install(CODE "
    file(MAKE_DIRECTORY \"${tolvane_gzipped}\")
    execute_process(COMMAND gzip -9nc \"${CMAKE_SOURCE_DIR}/${source}\"
      OUTPUT_FILE \"${tolvane_gzipped}/${name}.gz\" COMMAND_ERROR_IS_FATAL ANY)")
endforeach()

install(FILES ${tolvane_gzipped}/tolvane.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The package's name, not the project's: GNUInstallDirs' DOCDIR would be doc/Tolvane.
set(tolvane_doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/tolvane)
install(FILES data/copyright ${tolvane_gzipped}/changelog.gz DESTINATION ${tolvane_doc_dir})

# Folders the install creates get 0755 whatever the packager's umask, as
# Debian policy asks; control files get the modes dpkg expects.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
