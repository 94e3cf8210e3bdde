# shellcheck shell=bash
# What the scripts share: strict mode, the source root as working folder, package installation, building a preset.

set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

# CMake reads this too, so one variable limits building and testing alike.
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

all_presets=(native windows asan tsan)
native_packages=(cmake ninja-build g++ zlib1g-dev libtinyxml-dev libgtest-dev)
# dpkg-dev unpacks TinyXML's source; libwine-dev holds the interface definitions that widl imports.
windows_packages=(cmake ninja-build g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev googletest
    dpkg-dev wine wine64 wine64-tools libwine-dev)

announce() { printf '\n== %s\n' "$*"; }

fail() {
    printf '%s: %s\n' "$(basename "$0")" "$*" >&2
    exit 1
}

# install_packages PACKAGE...: installs those of the Debian packages that are missing.
install_packages() {
    local package missing=() as_root=(env DEBIAN_FRONTEND=noninteractive)
    for package in "$@"; do
        [[ $(dpkg-query -W -f '${db:Status-Status}' "$package" 2>/dev/null) == installed* ]] || missing+=("$package")
    done
    ((${#missing[@]})) || return 0

    announce "Installing ${missing[*]}"
    ((EUID == 0)) || as_root=(sudo "${as_root[@]}")
    # One unreachable source fails the update, though the others may well have all that we need.
    "${as_root[@]}" apt-get update -qq || true
    "${as_root[@]}" apt-get install -qq --yes --no-install-recommends "${missing[@]}" ||
        fail "please install these Debian packages and try again: ${missing[*]}"
}

# choose_presets [PRESET...]: sets `presets` to those named, or to all.
choose_presets() {
    local preset
    presets=("$@")
    (($#)) || presets=("${all_presets[@]}")
    for preset in "${presets[@]}"; do
        [[ " ${all_presets[*]} " == *" $preset "* ]] || fail "unknown preset '$preset'; there are: ${all_presets[*]}"
    done
}

# configure_preset PRESET [CMAKE OPTION...]
configure_preset() {
    if [[ $1 == windows ]]; then
        install_packages "${windows_packages[@]}"
    else
        install_packages "${native_packages[@]}"
    fi
    cmake --log-level=WARNING --preset "$@" >/dev/null
}

# build_preset PRESET [TARGET...]: brings the targets, or all of them, up to date in build/PRESET.
build_preset() {
    local preset=$1
    shift
    announce "Building $preset"
    configure_preset "$preset"
    cmake --build "build/$preset" --target "${@:-all}"
}

# Prints the project's C++ files, each ended by a NUL.
list_sources() {
    find . \( -path ./build -o -path './.*' \) -prune -o \( -name '*.h' -o -name '*.cpp' \) -printf '%P\0'
}
