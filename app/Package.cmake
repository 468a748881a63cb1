# SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
# SPDX-License-Identifier: GPL-3.0-or-later

# The Debian package, built by tools/package: a system-wide install under
# /usr, its library dependencies found by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zq-vudavu)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "ZQ-Vudavu team <maintainers@users.noreply.c-seed-11e081c6.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keyboard-driven desktop calculator with a paper tape")
set(CPACK_PACKAGE_DESCRIPTION [[
ZQ-Vudavu is an adding machine without number buttons. Every operand and
every result is a line on a scrolling tape, with the running total on a
line under it. Type numbers and operators: the tape keeps the record, and
it is kept between runs. Its window speaks Finnish.]])
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's own messages in the desktop's language, and a Wayland session.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, qt6-wayland")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Stripped as Debian strips: without the compiler's notes either.
set(CPACK_STRIP_FILES OFF)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/PackageStrip.cmake)
include(CPack)
