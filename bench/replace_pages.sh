#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Replacing per-link pages whose bytes differ (emptied before each run) against the floor:
# bare_perlink writing each page to a temporary name and renaming it over the old one.
# Target: CPU <= 1.15x. Folders on a tmpfs where there is one.
#
#   N=10000 R=11 bench/replace_pages.sh [BUILD_DIR]
set -euo pipefail
export LC_ALL=C
here=$(cd "$(dirname "$0")" && pwd)
source "$here/timing.sh"
bench_setup replace 10000 "${1:-}"
bare_perlink=$build/bench/bare_perlink
base=$tmp
[[ $(stat -f -c %T /dev/shm 2>/dev/null) == tmpfs && -w /dev/shm ]] && base=$(mktemp -d /dev/shm/lw-replace-XXXXXX)
trap 'rm -rf "$tmp" "$base"' EXIT
mkdir -p "$base/per" "$base/pages-lw" "$base/pages-bare"
(cd "$base/per" && seq 0 $((n - 1)) | awk '{ printf "track %06d.mp3\n", $1 }' | xargs -d '\n' touch)
printf '<p><a href="#">zurueck</a> <a href="|">weiter</a></p>\r\n<a href="\xA7">\xA7</a>\r\n<!-- %% $ -->\r\n' \
    >"$base/template.txt"
cd "$base/per"
lw=("$linkwerk" generate --template "$base/template.txt" --home index.html --mode per-link
    --output "$base/pages-lw")
"${lw[@]}" >/dev/null
"$bare_perlink" "$base/per" "$base/pages-bare"
echo "Seiten ersetzen: $n Seiten"
prepare_a="find '$base/pages-lw' -type f -exec truncate -s 0 {} +"
prepare_b="find '$base/pages-bare' -type f -exec truncate -s 0 {} +"
versus "linkwerk per-link (ersetzen)" "bare_perlink rename" "${lw[@]}" \
    --vs "$bare_perlink" "$base/per" "$base/pages-bare" rename
diff -r "$base/pages-lw" "$base/pages-bare" >/dev/null
echo "  Ziel <= 1.15: $(verdict "$vs_cpu" 1.15)"
