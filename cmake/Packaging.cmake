# The Debian package, velmora_<version>_amd64.deb: `cpack --config build/release/CPackConfig.cmake`.
# Library dependencies are computed from the binaries by dpkg-shlibdeps; only what no binary links
# is named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VENDOR "Velmora developers")
set(CPACK_PACKAGE_CONTACT "Velmora developers <maintainers@velmora.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "find films, TV series and anime on a video portal and play them")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "A desktop program that looks up a title on a video portal, shows its poster and episode list
and plays an episode through one of seven outside playback lines. Includes velmora-cli, the
same core on the command line, and a sample portal with the velmora-demo launcher to try
the program on this computer alone.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded or called at run time, so invisible to dpkg-shlibdeps: libcurl (opened at the first transfer;
# 7.84 is the first whose initialisation is thread-safe), Qt's SVG icon engine (the window icon) and
# openssl, which velmora-demo runs to make the portal's certificate. Chromium's helper process
# (libqt6webenginecore6-bin) comes with the computed list.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4 (>= 7.84.0), libqt6svg6, openssl")
# The window's and the portal's Chinese text.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk")
include(CPack)
