#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks what the desktop needs of it: the program,
# a valid desktop entry that opens projects through the running instance, the project file type
# that update-mime-database maps *.qvp to, and the icon in the hicolor theme.
set -euo pipefail
build=${1:?usage: check-install.sh <build folder>}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "check-install.sh: $*" >&2; exit 1; }
[ -x "$prefix/bin/quillmoor" ] || fail "bin/quillmoor missing"
desktop="$prefix/share/applications/quillmoor.desktop"
[ -f "$desktop" ] || fail "quillmoor.desktop missing"
grep -qx 'Exec=quillmoor --shell-open %f' "$desktop" || fail "desktop entry does not open through --shell-open"
grep -qx 'MimeType=application/x-quillmoor-project;' "$desktop" || fail "desktop entry lacks the project type"
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$desktop"; fi
for size in 16 32 48 256; do
  [ -f "$prefix/share/icons/hicolor/${size}x${size}/apps/quillmoor.png" ] || fail "icon ${size}x${size} missing"
done
command -v update-mime-database >/dev/null || { echo "update-mime-database not installed: type not checked"; exit 0; }
update-mime-database "$prefix/share/mime"
grep -q '^application/x-quillmoor-project:\*\.qvp$' "$prefix/share/mime/globs" ||
  fail "*.qvp is not mapped to application/x-quillmoor-project"
grep -q 'Quillmoor Document' "$prefix/share/mime/application/x-quillmoor-project.xml" || fail "type has no comment"
echo "install ok"
