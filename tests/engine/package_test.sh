#!/bin/sh
# The library as a user gets it: installed under a fresh prefix, the
# README's example (examples/library/identify.cc, quoted there whole) is
# built with find_package(mirovant), against the shared and the static
# library, and with pkg-config, and each build names the language.
# Environment: MIROVANT_BUILD (the build folder), MIROVANT_SOURCE, CMAKE.
set -eu
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
example=$MIROVANT_SOURCE/examples/library

# The README quotes the example as it is built here.
python3 - "$MIROVANT_SOURCE/README.md" "$example/identify.cc" <<'PY'
import sys
readme, example = (open(p, encoding="utf-8").read() for p in sys.argv[1:])
if "```cpp\n" + example + "```" not in readme:
    sys.exit("README.md does not quote examples/library/identify.cc whole in a ```cpp block")
PY

"$CMAKE" --install "$MIROVANT_BUILD" --prefix "$prefix" > /dev/null
languages=$prefix/share/mirovant/languages

check() {  # what the program printed, what it must begin with
  case "$1" in
    "$2"*) ;;
    *) echo "expected '$2...', got '$1'" >&2; exit 1 ;;
  esac
}

for link in shared static; do
  "$CMAKE" -S "$example" -B "$work/$link" -DCMAKE_PREFIX_PATH="$prefix" -DMIROVANT_LINK=$link > /dev/null
  "$CMAKE" --build "$work/$link" > /dev/null
done
# The shared library finds the languages installed beside it; a program
# linked with the static one is told where they are.
check "$(env -u MIROVANT_LANGUAGES "$work/shared/identify")" "French fra 1.00000 reliable"
check "$(MIROVANT_LANGUAGES=$languages "$work/static/identify" 'Das ist ein ganz gewöhnlicher deutscher Satz.')" "German deu "

export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
# shellcheck disable=SC2046
${CXX:-c++} -std=c++20 "$example/identify.cc" -o "$work/pkg-identify" $(pkg-config --cflags --libs mirovant) \
  -Wl,-rpath,"$prefix/lib"
check "$(env -u MIROVANT_LANGUAGES "$work/pkg-identify" 'Questa è una frase italiana, scritta per la prova.')" "Italian ita "
echo "package: shared, static and pkg-config builds name the language"
