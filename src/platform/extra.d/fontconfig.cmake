# SPDX-License-Identifier: GPL-3.0-or-later
# The font configuration is loaded at the start (platform/FontConfiguration):
# fontconfig is the library Qt finds its fonts with.
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
target_link_libraries(${target} PRIVATE PkgConfig::FONTCONFIG)
