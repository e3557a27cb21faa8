#!/usr/bin/env bash
# Prints where a build's time went, from Ninja's log: the ten slowest steps, the time
# per kind of step (program sources, test sources, moc, precompiled headers, linking)
# and the total. Usage: scripts/build-report.sh [build-folder]   (default: build)
# Ninja appends to its log on every build; only the last run of each output counts,
# so the figures are those of a clean build only after a clean build.
set -euo pipefail

build_dir="${1:-build}"
log="$build_dir/.ninja_log"
if [ ! -f "$log" ]; then
  echo "build-report: no $log (build first)" >&2
  exit 1
fi

# One line per output: seconds, kind, output.
steps=$(awk -F'\t' '
  /^#/ { next }
  { start[$4] = $1; duration[$4] = $2 - $1; hash[$4] = $5 }
  END {
    for (out in duration) {
      # A step with several outputs (moc writes two files) is counted once.
      step = hash[out] " " start[out]
      if (step in seen) continue
      seen[step] = 1
      if (out ~ /\.gch$|cmake_pch\.hxx/)                         kind = "precompiled headers"
      else if (out ~ /_autogen\/|\/moc_|\/qrc_/)                 kind = "moc and resources"
      else if (out ~ /\.o$/ && out ~ /^(tests|fuzz|bench)\//)    kind = "test, fuzz and bench sources"
      else if (out ~ /\.o$/)                                     kind = "program sources"
      else if (out ~ /\.(a|so)$/ || out !~ /\./)                 kind = "linking"
      else                                                       kind = "other"
      printf "%.1f\t%s\t%s\n", duration[out] / 1000, kind, out
    }
  }' "$log")

echo "the ten slowest steps:"
sort -t$'\t' -k1,1 -rn <<<"$steps" | awk -F'\t' 'NR <= 10 { printf "%8.1f s  %s\n", $1, $3 }'
echo
echo "per kind of step:"
awk -F'\t' '{ sum[$2] += $1; total += $1 }
  END {
    for (k in sum) printf "%8.1f s  %5.1f %%  %s\n", sum[k], 100 * sum[k] / total, k
    printf "%8.1f s  total of all steps, one after another\n", total
  }' <<<"$steps" | sort -rn
