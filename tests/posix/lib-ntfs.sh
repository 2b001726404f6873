# Real NTFS volumes for tests: a 16 MB image made by mkntfs and mounted with
# ntfs-3g (FUSE). Source this file; each function works in a folder DIR of
# its own (the image is DIR/vol.img, the volume DIR/mnt) and returns
# non-zero when it fails.
#
#   ntfs_unavailable         prints why no volume can be made here (not root,
#                            a tool or /dev/fuse missing) and returns 0;
#                            returns 1 when volumes can be made
#   ntfs_mount DIR           makes the image and mounts it on DIR/mnt
#   ntfs_umount DIR          unmounts DIR/mnt, waiting while it is busy
#   ntfs_attributes DIR PATH the word of $STANDARD_INFORMATION that ntfsinfo
#                            reads from the unmounted image for PATH inside
#                            the volume ("/a.txt"), as 0x%08x; ntfsinfo knows
#                            nothing of the driver, so it is an independent
#                            reader of what was written

source "$(dirname "${BASH_SOURCE[0]}")/lib-owner.sh"

ntfs_tool() {
  PATH=$PATH:/usr/sbin:/sbin command -v "$1"
}

ntfs_unavailable() {
  if [ "$(id -u)" -ne 0 ]; then
    echo "mounting an NTFS image needs root"
    return 0
  fi
  local tool
  for tool in mkntfs ntfs-3g ntfsinfo; do
    if ! ntfs_tool "$tool" >/dev/null; then
      echo "$tool is missing (Debian package ntfs-3g)"
      return 0
    fi
  done
  if [ ! -c /dev/fuse ]; then
    echo "/dev/fuse is missing"
    return 0
  fi
  return 1
}

ntfs_mount() {
  local dir=$1
  mkdir -p "$dir/mnt" || return 1
  truncate -s 16M "$dir/vol.img" || return 1
  "$(ntfs_tool mkntfs)" -q -F -f "$dir/vol.img" >/dev/null 2>&1 || { echo "mkntfs failed" >&2; return 1; }
  "$(ntfs_tool ntfs-3g)" "$dir/vol.img" "$dir/mnt" || { echo "ntfs-3g could not mount $dir/vol.img" >&2; return 1; }
  owner_gone_then "$(printf 'mountpoint -q %q && umount -l %q' "$dir/mnt" "$dir/mnt")"
}

ntfs_umount() {
  local dir=$1 try
  mountpoint -q "$dir/mnt" || return 0
  for try in $(seq 1 50); do
    umount "$dir/mnt" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "$dir/mnt stays busy" >&2
  return 1
}

ntfs_attributes() {
  local dir=$1 path=$2 word
  word=$("$(ntfs_tool ntfsinfo)" -F "$path" "$dir/vol.img" 2>/dev/null |
    sed -n 's/^[[:space:]]*File attributes:.*(\(0x[0-9A-Fa-f]*\))[[:space:]]*$/\1/p' | head -n1)
  [ -n "$word" ] || { echo "ntfsinfo found no attributes of $path" >&2; return 1; }
  echo "$word"
}
