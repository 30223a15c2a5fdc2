# Sourced by the build scripts: the compiler cache lives outside the clone and paths are
# taken relative to the clone, so that a fresh clone elsewhere reuses earlier builds.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/tamsol-ccache}"
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
# Test programs use a precompiled header; these let the cache serve their sources.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros}"
cores=$(nproc)
