# Shared by the scripts: configure and build one build folder with Ninja and ccache.
# The cache is keyed relative to the checkout, so a fresh clone in another folder
# hits the objects that an earlier build left in the cache.

ol_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

export CCACHE_BASEDIR="$ol_root"
export CCACHE_NOHASHDIR=true
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-include_file_mtime,include_file_ctime,time_macros,pch_defines}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-8G}"
# Every source of a target reads the target's precompiled header (well over
# 100 MB): the cache keeps the hash of each file by its inode, so that it is
# read and hashed once a build instead of once a source.
export CCACHE_INODECACHE="${CCACHE_INODECACHE:-true}"

# ol_build <build dir> <build type> [targets...]: every target when none is named.
# OL_DEBUG_INFO=lines builds Debug with line tables only (quicker; the CI run uses it).
ol_build() {
  local dir="$1" type="$2"
  shift 2
  cmake -S "$ol_root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" \
    -DOL_DEBUG_INFO="${OL_DEBUG_INFO:-full}" >/dev/null
  if [ $# -gt 0 ]; then
    cmake --build "$dir" --target "$@"
  else
    cmake --build "$dir"
  fi
}
