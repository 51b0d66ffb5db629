#!/usr/bin/env bash
# Checks that every include block of the sources is sorted as .clang-format says, touching nothing
# else of a file: clang-format is given the include lines only. Lists the files whose blocks are out
# of order and ends with 1 when there are any; with --fix it sorts them in place instead.
#
#   bash scripts/check-includes.sh          # check (CI)
#   bash scripts/check-includes.sh --fix    # sort the blocks
#
# Without clang-format it says so and ends with 0: a machine without the tool is not held back.
set -euo pipefail
cd "$(dirname "$0")/.."

fix=0
[ "${1:-}" = "--fix" ] && fix=1

formatter=""
for candidate in clang-format clang-format-16 clang-format-15 clang-format-14; do
  if command -v "$candidate" >/dev/null 2>&1; then
    formatter=$candidate
    break
  fi
done
if [ -z "$formatter" ]; then
  echo "check-includes: clang-format not found; include order not checked." >&2
  exit 0
fi

sorted=$(mktemp)
trap 'rm -f "$sorted"' EXIT
unsorted=0
while IFS= read -r -d '' file; do
  # One --lines range per run of #include lines.
  ranges=$(awk '/^[ \t]*#[ \t]*include[ \t]/ { if (!start) start = NR; end = NR; next }
                { if (start) printf "--lines=%d:%d ", start, end; start = 0 }
                END { if (start) printf "--lines=%d:%d ", start, end }' "$file")
  [ -z "$ranges" ] && continue
  # shellcheck disable=SC2086
  "$formatter" --style=file $ranges "$file" >"$sorted"
  if ! cmp -s "$sorted" "$file"; then
    unsorted=$((unsorted + 1))
    if [ "$fix" -eq 1 ]; then
      cat "$sorted" >"$file"
      echo "sorted: $file"
    else
      echo "include blocks out of order: $file"
    fi
  fi
done < <(git ls-files -z -- '*.cpp' '*.h')

if [ "$fix" -eq 0 ] && [ "$unsorted" -gt 0 ]; then
  echo "$unsorted files; sort them with: bash scripts/check-includes.sh --fix" >&2
  exit 1
fi
exit 0
