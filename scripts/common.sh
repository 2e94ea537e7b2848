# Shared by scripts/test and scripts/run: the environment of our builds.
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
JOBS=${JOBS:-$(nproc)}
# ccache hits in a fresh clone in another folder too (CI builds a clean clone).
export CCACHE_BASEDIR=$ROOT CCACHE_NOHASHDIR=1 SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-1700000000}

# configure <build dir> <cmake options...>
configure() {
  local dir=$1; shift
  cmake -S "$ROOT" -B "$dir" -G Ninja "$@" >"$dir.configure.log" 2>&1 ||
    { mkdir -p "$dir"; cat "$dir.configure.log"; echo "configure of $dir failed" >&2; return 1; }
}

# configure_and_build <build dir> <cmake options...>
configure_and_build() {
  configure "$@"
  cmake --build "$1" -j "$JOBS"
}
