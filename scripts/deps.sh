# Sourced by scripts/run and scripts/test: installs the Debian packages the
# build needs when any is missing (as root, or through sudo).
k41_packages=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev
              qt6-base-dev qt6-serialport-dev srecord clang libclang-rt-14-dev xvfb xauth
              fonts-dejavu-core openbox x11-utils)

k41_install_deps() {
  local missing=()
  local p
  for p in "${k41_packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}"
}
