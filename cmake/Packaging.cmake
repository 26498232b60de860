# The install layout and the Debian packages made from it with CPack (scripts/package):
#   kelvaro         the game: /usr/bin/kelvaro, its assets in /usr/share/kelvaro, the menu
#                   entry and its icon; the fonts it draws with come as dependencies
#   kelvaro-server  the backend: /usr/bin/kelvaro-server, a systemd unit running it as the
#                   kelvaro user on /var/lib/kelvaro, its options in /etc/kelvaro
# An installed game reads its assets from PREFIX/share/kelvaro and keeps the player's files in
# ~/.local/share/kelvaro (platform/game_folders.h).
include(GNUInstallDirs)

# Installing (and so packaging) builds nothing first: scripts/package builds the two programs
# it needs, not every test and benchmark.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(KELVARO_PACKAGING_DIR "${PROJECT_SOURCE_DIR}/packaging")

install(TARGETS kelvaro RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT game)
install(DIRECTORY "${PROJECT_SOURCE_DIR}/assets/" DESTINATION ${CMAKE_INSTALL_DATADIR}/kelvaro
  COMPONENT game PATTERN ".gitkeep" EXCLUDE)
install(FILES "${KELVARO_PACKAGING_DIR}/kelvaro.desktop"
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT game)
install(FILES "${PROJECT_SOURCE_DIR}/assets/icon.png"
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/64x64/apps RENAME kelvaro.png
  COMPONENT game)

if(TARGET kelvaro-server)
  install(TARGETS kelvaro-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT server)
  install(FILES "${KELVARO_PACKAGING_DIR}/kelvaro-server.service"
    DESTINATION lib/systemd/system COMPONENT server)
  # Root and the server's group only (postinst sets the group): the file names the secrets'
  # files, and the operator may keep them beside it.
  install(FILES "${KELVARO_PACKAGING_DIR}/kelvaro-server.conf" DESTINATION /etc/kelvaro
    PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ COMPONENT server)
endif()

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "kelvaro")
set(CPACK_PACKAGE_VENDOR "Kelvaro 2D")
set(CPACK_PACKAGE_CONTACT "Kelvaro 2D maintainers <maintainers@kelvaro.invalid>")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL game)
if(TARGET kelvaro-server)
  list(APPEND CPACK_COMPONENTS_ALL server)
endif()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_GAME_PACKAGE_NAME "kelvaro")
set(CPACK_DEBIAN_GAME_PACKAGE_SECTION "games")
set(CPACK_COMPONENT_GAME_DESCRIPTION "top-down wave-survival shooter
Kelvaro 2D: survive waves of enemies alone, or with friends in lobbies and
matches run by a kelvaro-server backend.")
# The faces the text is drawn with (fontconfig finds them by family): Liberation Sans for the
# "Arial" the screens ask for, DejaVu Sans for symbols, Noto Color Emoji and Symbola for emoji,
# WenQuanYi Micro Hei for Han, kana and Hangul in player names and chat.
set(CPACK_DEBIAN_GAME_PACKAGE_DEPENDS
  "fonts-liberation2, fonts-dejavu-core, fonts-noto-color-emoji, fonts-symbola, fonts-wqy-microhei")

set(CPACK_DEBIAN_SERVER_PACKAGE_NAME "kelvaro-server")
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION "net")
set(CPACK_COMPONENT_SERVER_DESCRIPTION "game backend of Kelvaro 2D
Accounts, coins, progress, lobbies and server-run matches for the Kelvaro 2D
game, run by systemd as the kelvaro user with its data in /var/lib/kelvaro.")
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS "adduser")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA
  "${KELVARO_PACKAGING_DIR}/server/conffiles"
  "${KELVARO_PACKAGING_DIR}/server/postinst"
  "${KELVARO_PACKAGING_DIR}/server/prerm"
  "${KELVARO_PACKAGING_DIR}/server/postrm")

include(CPack)
