# Sourced by the instruction-counting scripts: what to count, from the
# environment. Sets count_enc and count_dec (1 or 0) from SIDES ("enc dec" by
# default) and the array inputs from RECORDINGS (names without .raw, or all
# recordings) in the folder $speech; exits with status 2 on a bad request.
sides=${SIDES:-enc dec}
case " $sides " in *" enc "*) count_enc=1 ;; *) count_enc=0 ;; esac
case " $sides " in *" dec "*) count_dec=1 ;; *) count_dec=0 ;; esac
[ $((count_enc + count_dec)) -gt 0 ] || { echo "SIDES names neither enc nor dec" >&2; exit 2; }

shopt -s nullglob
if [ -n "${RECORDINGS:-}" ]; then
  inputs=()
  for name in $RECORDINGS; do
    [ -f "$speech/$name.raw" ] || { echo "no recording $speech/$name.raw" >&2; exit 2; }
    inputs+=("$speech/$name.raw")
  done
else
  inputs=("$speech"/*.raw)
fi
[ ${#inputs[@]} -gt 0 ] || { echo "no .raw recordings in $speech (Debian: codec2-examples)" >&2; exit 2; }

# A value from a driver report: report-file key.
reported() {
  sed -n "s/^$2 //p" "$1"
}
