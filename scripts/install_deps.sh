#!/usr/bin/env bash
# The one place that knows which Debian packages each job needs, by group.
# Usage: scripts/install_deps.sh GROUP...       install the groups' missing packages
#        scripts/install_deps.sh --list GROUP... print the groups' packages
# Groups: build (library and frame tools), tool (the brenvo tool, its manual
# pages and the demo's pictures), test (the test suite), speech (the
# recordings the demo, golden tests and benchmarks use), bench (benchmarks and
# the peer codecs they compare with),
# ci (the extra checks of .ci/run), cross (the aarch64 build run under qemu),
# python (the Python binding, its capture reader (libpcap), its tests (scapy
# crafts their captures) and the Dask augmentation), web (the
# WebAssembly npm package in web/ and its listening page's browser tests;
# Node 20 and npm come with the machine), gstreamer (the GStreamer
# plugin and its tests: GStreamer core, plugins base and good,
# nothing else), rtp (the capture layer, brenvo rtp, and the peers their
# tests run: libpcap, tcpdump, tcpreplay, SIPp, scapy, pytest).
# As root, missing packages are installed
# with apt-get; otherwise the one apt-get line to run is printed and the
# script fails. Off Debian (no dpkg) it only lists what the job needs.
set -euo pipefail

packages_of() {
  case $1 in
    build) echo cmake make gcc g++ libc6-dev ;;
    test) echo libgtest-dev python3 pkg-config strace ;;
    tool) echo libsndfile1-dev libsoxr-dev help2man sox ;;
    speech) echo codec2-examples ;;
    # The peer codecs are for bench/bench_peers only; neither pulls in anything else.
    bench) echo libbenchmark-dev libgsm1-dev libopus-dev ;;
    ci) echo clang libclang-rt-14-dev libfuzzer-14-dev valgrind sox ;;
    cross) echo g++-aarch64-linux-gnu libc6-dev-arm64-cross qemu-user ;;
    python) echo python3-dev python3-numpy python3-pybind11 pybind11-dev python3-setuptools python3-wheel \
      python3-pip python3-venv python3-pytest python3-dask python3-distributed python3-soundfile python3-psutil \
      libpcap-dev python3-scapy ;;
    web) echo emscripten chromium fonts-liberation ;;
    # Never -libav, -plugins-bad or -ugly here: some of those bring in another
    # codec of this kind.
    gstreamer) echo libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev gstreamer1.0-plugins-base \
      gstreamer1.0-plugins-good gstreamer1.0-tools ;;
    # Not the packet analyser's packages, media relays or SIP phones: some
    # of those bring in another codec of this kind. None of these does.
    rtp) echo libpcap-dev tcpdump tcpreplay sip-tester python3-scapy python3-pytest ;;
    *)
      echo "install_deps.sh: unknown group '$1' (groups: build tool test speech bench ci cross python web gstreamer rtp)" >&2
      return 1
      ;;
  esac
}

list_only=false
if [ "${1:-}" = --list ]; then
  list_only=true
  shift
fi
[ $# -gt 0 ] || { sed -n '3,18p' "$0" >&2; exit 2; }

wanted=()
for group in "$@"; do
  list=$(packages_of "$group")
  read -r -a group_packages <<<"$list"
  wanted+=("${group_packages[@]}")
done
if $list_only; then
  echo "${wanted[@]}"
  exit 0
fi

if ! command -v dpkg-query >/dev/null 2>&1; then
  echo "install_deps.sh: not a Debian system; this job needs the equivalents of: ${wanted[*]}" >&2
  exit 0
fi

missing=()
for package in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -gt 0 ] || exit 0

line="apt-get install -y --no-install-recommends ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing Debian packages for this job: ${missing[*]}" >&2
  echo "Install them as root, then run this again:" >&2
  echo "  $line" >&2
  exit 1
fi
echo "Installing the missing Debian packages for this job: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
