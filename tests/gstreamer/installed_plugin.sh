#!/usr/bin/env bash
# The plugin as cmake --install left it under PREFIX: in GStreamer's plugin
# folder relative to the prefix, needing no Brenvo library beside it, and
# listed by gst-inspect-1.0 with both elements when GST_PLUGIN_PATH names
# that folder (with --prefix /usr it is GStreamer's own, which needs nothing).
# Usage: installed_plugin.sh PREFIX PLUGIN_DIR WORK_DIR (PLUGIN_DIR relative to PREFIX)
set -euo pipefail
prefix=$1 plugin_dir=$2 work=$3
dir=$prefix/$plugin_dir
plugin=$dir/libgstbrenvo.so
[ -f "$plugin" ] || { echo "FAILED: not installed: $plugin"; exit 1; }
if readelf -d "$plugin" | grep -q 'NEEDED.*libbrenvo'; then
  echo "FAILED: $plugin needs a Brenvo library at run time"
  exit 1
fi
rm -rf "$work"
mkdir -p "$work"
inspect() {
  GST_PLUGIN_PATH=$dir GST_REGISTRY=$work/registry.bin timeout 60 gst-inspect-1.0 "$@"
}
inspect brenvo >"$work/plugin.txt"
for want in "Filename *$plugin" "brenvoenc: Brenvo speech encoder" "brenvodec: Brenvo speech decoder" \
  "License *BSD"; do
  grep -q "$want" "$work/plugin.txt" || { cat "$work/plugin.txt"; echo "FAILED: gst-inspect-1.0 brenvo lacks '$want'"; exit 1; }
done
inspect brenvoenc >/dev/null
inspect brenvodec >/dev/null
echo "installed plugin $plugin lists brenvoenc and brenvodec"
