# SPDX-License-Identifier: GPL-3.0-or-later
# The release history lives in one file, debian/changelog. The version of the build, the
# date of the release in the AppStream metainfo and the changelog installed with the
# program all come from its newest entry: LINKWERK_VERSION is the whole Debian version
# (--version, the metainfo), LINKWERK_CHANGELOG_VERSION its numbers for project(VERSION).
include(${CMAKE_CURRENT_LIST_DIR}/ChangelogRead.cmake)
linkwerk_read_changelog(${CMAKE_CURRENT_LIST_DIR}/../debian/changelog linkwerk_changelog)
set(LINKWERK_VERSION ${linkwerk_changelog_VERSION})
set(LINKWERK_CHANGELOG_VERSION ${linkwerk_changelog_UPSTREAM})
set(LINKWERK_RELEASE_DATE ${linkwerk_changelog_DATE})
