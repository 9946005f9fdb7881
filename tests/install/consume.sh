#!/usr/bin/env bash
# Installs the library and uses it as a stranger would, one way per call:
#   consume.sh install BUILD_DIR PREFIX     cmake --install into an empty PREFIX
#   consume.sh exports PREFIX               libbrenvo.so and libbrenvo_rtp.so export exactly the
#                                           APIs of brenvo.h and brenvo_rtp.h
#   consume.sh pkg-config PREFIX WORK       C and C++ programs built with pkg-config, shared and static
#   consume.sh find-package PREFIX WORK     a CMake project using find_package(brenvo)
#   consume.sh add-subdirectory SOURCE WORK a CMake project building brenvo as its subdirectory
# CC and CXX name the compilers. Each program built is run and must exit 0.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
consumer=$here/consumer
: "${CC:=cc}" "${CXX:=c++}"

fresh_dir() {
  rm -rf "$1"
  mkdir -p "$1"
}

run_all() {  # runs each program given, which must succeed
  for program in "$@"; do
    echo "== $program"
    "$program"
  done
}

# The libraries' directory under PREFIX (lib, or lib/<multiarch> for /usr).
libdir_of() {
  dirname "$(find "$1" -name 'libbrenvo.so' -print -quit)"
}

logged() {  # LOG, then a command: its output goes to LOG, shown when it fails
  local log=$1
  shift
  "$@" >"$log" 2>&1 || { cat "$log"; echo "FAILED: $*"; exit 1; }
}

cmake_consumer() {  # WORK, then cmake -D options
  local work=$1
  shift
  logged "$work.configure.log" cmake -S "$consumer" -B "$work" -DCMAKE_C_COMPILER="$CC" -DCMAKE_CXX_COMPILER="$CXX" "$@"
  logged "$work.build.log" cmake --build "$work" -j2
  run_all "$work/round_trip_c" "$work/round_trip_c_static" "$work/round_trip_cpp" \
    "$work/rtp_round_trip_c" "$work/rtp_round_trip_c_static"
}

case ${1:-} in
  install)
    build=$2 prefix=$3
    fresh_dir "$prefix"
    logged "$prefix.log" cmake --install "$build" --prefix "$prefix"
    for f in include/brenvo.h include/brenvo.hpp include/brenvo_rtp.h include/brenvo_rtp.hpp \
      include/brenvo_version.h bin/brenvo_encoder bin/brenvo_decoder share/doc/brenvo/LICENSE; do
      [ -e "$prefix/$f" ] || { echo "not installed: $f"; exit 1; }
    done
    libdir=$(libdir_of "$prefix")
    for f in libbrenvo.a libbrenvo_rtp.a libbrenvo_rtp.so pkgconfig/brenvo.pc pkgconfig/brenvo_rtp.pc \
      cmake/brenvo/brenvoConfig.cmake; do
      [ -e "$libdir/$f" ] || { echo "not installed: $libdir/$f"; exit 1; }
    done
    echo "installed into $prefix"
    ;;
  exports)
    prefix=$2
    for name in brenvo brenvo_rtp; do
      lib=$(libdir_of "$prefix")/lib$name.so
      exported=$(nm -D --defined-only "$lib" | awk '{print $3}' | sort)
      declared=$(grep -oE 'BRENVO_API [^(]*\b(Brenvo_[A-Za-z_]+)\(' "$prefix/include/$name.h" |
        grep -oE 'Brenvo_[A-Za-z_]+' | sort)
      if [ "$exported" != "$declared" ]; then
        echo "$lib exports:"; echo "$exported"
        echo "$name.h declares:"; echo "$declared"
        exit 1
      fi
      echo "$lib exports the $(echo "$declared" | wc -l) functions of $name.h and nothing else"
    done
    ;;
  pkg-config)
    prefix=$2 work=$3
    fresh_dir "$work"
    export PKG_CONFIG_PATH
    PKG_CONFIG_PATH=$(libdir_of "$prefix")/pkgconfig
    libdir=$(pkg-config --variable=libdir brenvo)
    # shellcheck disable=SC2046  # the flags are words
    "$CC" -std=c99 -Wall -Wextra -Wpedantic -Werror -o "$work/round_trip_c" "$consumer/round_trip.c" \
      $(pkg-config --cflags --libs brenvo) -Wl,-rpath,"$libdir"
    # Static: Libs.private must bring the C++ runtime that libbrenvo.a needs.
    # shellcheck disable=SC2046
    "$CC" -std=c99 -static -o "$work/round_trip_c_static" "$consumer/round_trip.c" \
      $(pkg-config --static --cflags --libs brenvo)
    # shellcheck disable=SC2046
    "$CXX" -std=c++17 -Wall -Wextra -Wpedantic -Werror -o "$work/round_trip_cpp" "$consumer/round_trip.cpp" \
      $(pkg-config --cflags --libs brenvo) -Wl,-rpath,"$libdir"
    # The RTP layer: brenvo_rtp.pc requires brenvo.pc.
    # shellcheck disable=SC2046
    "$CC" -std=c99 -Wall -Wextra -Wpedantic -Werror -o "$work/rtp_round_trip_c" "$consumer/rtp_round_trip.c" \
      $(pkg-config --cflags --libs brenvo_rtp) -Wl,-rpath,"$libdir"
    # shellcheck disable=SC2046
    "$CC" -std=c99 -static -o "$work/rtp_round_trip_c_static" "$consumer/rtp_round_trip.c" \
      $(pkg-config --static --cflags --libs brenvo_rtp)
    run_all "$work/round_trip_c" "$work/round_trip_c_static" "$work/round_trip_cpp" \
      "$work/rtp_round_trip_c" "$work/rtp_round_trip_c_static"
    ;;
  find-package)
    prefix=$2 work=$3
    fresh_dir "$work"
    cmake_consumer "$work" -DCMAKE_PREFIX_PATH="$prefix"
    ;;
  add-subdirectory)
    source=$2 work=$3
    fresh_dir "$work"
    cmake_consumer "$work" -DBRENVO_SOURCE_DIR="$source"
    # A consumer gets the library only: no tests, tools or benchmarks of ours.
    if find "$work/brenvo" -type f -perm -u+x \( -name 'test_*' -o -name 'brenvo_*' -o -name 'bench_*' \) | grep .; then
      echo "the add_subdirectory build made more than the library"
      exit 1
    fi
    ;;
  *)
    sed -n '2,8p' "$0" >&2
    exit 2
    ;;
esac
