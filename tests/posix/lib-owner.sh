# Daemons that a test starts (smbd, ntfs-3g) leave their parent, so a test
# killed on its timeout, which runs no EXIT trap, would leave them running.
# Source this file.
#
#   owner_gone_then CODE  runs the bash CODE once the test that owns this
#                         shell is gone, however it ended. The owner is
#                         KOVIRA_TEST_OWNER where a test program starts its
#                         daemons through short-lived shells, else this shell.
#                         CODE must do nothing where the test cleaned up.

owner_gone_then() {
  local owner=${KOVIRA_TEST_OWNER:-$$}
  # In a session of its own, so that a kill of the test's process group
  # does not reach it either.
  ( setsid bash -c 'while kill -0 "$0" 2>/dev/null; do sleep 1; done; eval "$1"' \
      "$owner" "$1" </dev/null >/dev/null 2>&1 & )
}
