#!/usr/bin/env bash
# Checks every tracked C++ file against the repository's .clang-format and names each that differs.
# Run from anywhere inside the checkout; `clang-format -i FILE` mends a named file.
set -u
cd "$(git rev-parse --show-toplevel)" || exit 2
command -v clang-format >/dev/null || { echo "checkformat: clang-format is not installed"; exit 2; }
bad=$(git ls-files -z -- '*.cpp' '*.h' '*.c' '*.cc' |
  xargs -0 -P "$(nproc)" -n 16 clang-format --dry-run -Werror 2>&1 |
  sed -n 's/^\([^: ]*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | sort -u)
if [ -n "$bad" ]; then
  echo "$bad" | sed 's/^/not formatted: /'
  exit 1
fi
echo "checkformat: every tracked C++ file follows .clang-format"
