#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every source file names its licence in an SPDX line at its top (after a #! line).
#   scripts/spdx.sh check   lists the files without one; exit 1 when there are any
#   scripts/spdx.sh add     gives each such file its line
set -euo pipefail
cd "$(dirname "$0")/.."
tag='SPDX-License-Identifier: GPL-3.0-or-later'
mode=${1:-check}

sources() {
    git ls-files -- '*.cpp' '*.h' '*.c' '*.cmake' '*CMakeLists.txt' '*.sh' '*.py' '.ci/run' |
        grep -v '^tests/fuzz/corpus/'
}
missing=0
while IFS= read -r file; do
    head -n 3 "$file" | grep -qF "$tag" && continue
    case $file in
        *.cpp | *.h | *.c) line="// $tag" ;;
        *) line="# $tag" ;;
    esac
    if [[ $mode == add ]]; then
        if [[ $(head -c 2 "$file") == '#!' ]]; then
            sed -i "1a $line" "$file"
        else
            sed -i "1i $line" "$file"
        fi
    else
        echo "$file"
        missing=1
    fi
done < <(sources)
[[ $mode == add ]] || exit $missing
