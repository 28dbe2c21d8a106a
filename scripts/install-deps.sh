#!/bin/sh
# Installs what building and testing the setup program needs on Debian 12,
# as far as it is missing: the cross compiler, Wine with its 32-bit part,
# GoogleTest's sources, CMake, Xvfb, Node.js with npm, Python's PE reader,
# which checks the built program image, osslsigncode with openssl, which
# sign a release, and clang with its runtime, which builds the fuzz targets.
set -eu

if [ "$(id -u)" -ne 0 ]; then
    echo "install-deps: run as root (it installs Debian packages)" >&2
    exit 1
fi

missing=""
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
    missing="wine32:i386"
fi
for package in g++-mingw-w64-i686 wine wine32:i386 wine64 googletest cmake make xvfb python3-pefile \
        osslsigncode openssl clang libclang-rt-14-dev; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $package"
    fi
done
command -v npm >/dev/null 2>&1 || missing="$missing nodejs npm"

if [ -n "$missing" ]; then
    echo "install-deps: installing$missing"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
fi
