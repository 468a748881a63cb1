# SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Run by CPack on the staged files before it packs them.
execute_process(
  COMMAND strip --remove-section=.comment --remove-section=.note
          "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/bin/zq-vudavu"
  COMMAND_ERROR_IS_FATAL ANY)
