#!/usr/bin/env bash
# Installs what Korvane needs to build and test, from Debian packages, and
# configures and builds the project in build/.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev
          libeigen3-dev libcli11-dev qt6-base-dev qt6-svg-dev libgl-dev clang
          libqcustomplot-dev pybind11-dev python3-dev python3-numpy libopenmpi-dev
          openmpi-bin help2man)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# The sanitizer and libFuzzer runtimes come in a package named after clang's
# major version (libclang-rt-N-dev); which one depends on the clang the
# system has or is about to install.
clang_major() {
  local version
  version=$(clang --version 2>/dev/null | sed -n 's/.*clang version \([0-9]*\).*/\1/p' | head -1)
  [ -n "$version" ] || version=$(apt-cache depends clang 2>/dev/null | sed -n 's/.*Depends: clang-\([0-9]*\)$/\1/p' | head -1)
  echo "$version"
}
install_missing() {
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "$@"
}
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  install_missing "${missing[@]}"
fi
runtime="libclang-rt-$(clang_major)-dev"
if ! dpkg-query -W -f='${Status}' "$runtime" 2>/dev/null | grep -q "install ok installed"; then
  echo "Installing: $runtime"
  install_missing "$runtime"
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --parallel "$(nproc)"
