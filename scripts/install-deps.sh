#!/bin/sh
# Installs what building and testing the setup program needs on Debian 12,
# as far as it is missing: the cross compiler, Wine with its 32-bit part,
# GoogleTest's sources, CMake, Xvfb, Node.js with npm, Python's PE reader,
# which checks the built program image, osslsigncode with openssl, which
# sign a release, OpenSSL's PKCS#11 engine, through which osslsigncode signs
# with a key on a token, SoftHSM, the software token of the signing tests,
# pev, which reads the image's hardening marks, clang with its runtime,
# which builds the fuzz targets, and
# clang-tidy, which checks the program's sources, and gcovr, which reports
# what the suite runs of the program (scripts/coverage.sh).
# It looks first and needs root only when something must be installed.
set -eu

packages="g++-mingw-w64-i686 wine wine32:i386 wine64 googletest cmake make xvfb python3-pefile python3-jsonschema
    osslsigncode openssl libengine-pkcs11-openssl softhsm2 pev clang libclang-rt-14-dev clang-tidy gcovr"

add_i386=false
dpkg --print-foreign-architectures | grep -qx i386 || add_i386=true
missing=""
for package in $packages; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $package"
    fi
done
command -v npm >/dev/null 2>&1 || missing="$missing nodejs npm"

if [ -z "$missing" ] && [ $add_i386 = false ]; then
    echo "install-deps: everything needed is installed"
    exit 0
fi
if [ "$(id -u)" -ne 0 ]; then
    echo "install-deps: missing:${missing:- nothing but the architecture}" >&2
    $add_i386 && echo "install-deps: the i386 architecture is not added (dpkg --add-architecture i386)" >&2
    echo "install-deps: run it as root (sudo scripts/install-deps.sh) to install them" >&2
    exit 1
fi
if $add_i386; then
    echo "install-deps: adding the i386 architecture"
    dpkg --add-architecture i386
fi
echo "install-deps: installing$missing"
apt-get update -qq
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
