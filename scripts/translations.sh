#!/usr/bin/env bash
# Collects every user-visible text into translations/quorvane_en.ts (lupdate), or with --check only
# tells whether the committed catalogue is current: it updates a copy and compares the two, leaving
# out where in the sources each text stands, which moves with every edit.
set -euo pipefail
cd "$(dirname "$0")/.."

lupdate=${LUPDATE:-}
if [ -z "$lupdate" ]; then
  for candidate in /usr/lib/qt6/bin/lupdate lupdate-qt6 lupdate; do
    if command -v "$candidate" >/dev/null 2>&1; then
      lupdate=$candidate
      break
    fi
  done
fi
if [ -z "$lupdate" ]; then
  echo "lupdate not found (Debian: qt6-l10n-tools; scripts/setup.sh installs it)" >&2
  exit 1
fi

catalogue=translations/quorvane_en.ts
# Every folder of user-visible texts; the tests, tools and benchmarks hold none.
sources=(main.cpp src HalvexWidgets HalvexPlotWidgets HalvexDeviceFinder HalvexFileFunctions
         HalvexFilePathChecker PlotKit)
for source in "${sources[@]}"; do
  [ -e "$source" ] || { echo "$source is missing" >&2; exit 1; }
done

# The include folders let lupdate see the classes behind "Folder/Header.h", so texts of classes in a
# namespace get the context the program looks them up in.
update() {
  "$lupdate" -silent -no-obsolete -locations relative -extensions cpp,h -I . -I src \
    -source-language en -target-language en "${sources[@]}" -ts "$1"
}

case "${1:-}" in
  "")
    update "$catalogue"
    ;;
  --check)
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    cp "$catalogue" "$work/quorvane_en.ts"
    update "$work/quorvane_en.ts"
    if ! diff -u <(grep -v '<location ' "$catalogue") <(grep -v '<location ' "$work/quorvane_en.ts"); then
      echo "$catalogue is out of date: run make translations and commit it" >&2
      exit 1
    fi
    echo "$catalogue is current"
    ;;
  *)
    echo "usage: $0 [--check]" >&2
    exit 2
    ;;
esac
