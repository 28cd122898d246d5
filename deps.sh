# Installs the Debian packages named in "$@" that are missing (sourced by run.sh and test.sh).
# Each argument is "command-or-package:package"; a name with a "/" check is a dpkg package.
vx_install() {
  local need=() item check pkg
  for item in "$@"; do
    check=${item%%:*}; pkg=${item#*:}
    if [[ $check == pkg/* ]]; then
      dpkg -s "${check#pkg/}" >/dev/null 2>&1 || need+=("$pkg")
    else
      command -v "$check" >/dev/null 2>&1 || need+=("$pkg")
    fi
  done
  [ ${#need[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "installing: ${need[*]}"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${need[@]}"
}
VX_BUILD_DEPS=(cmake:cmake g++:g++ ninja:ninja-build pkg/libncurses-dev:libncurses-dev
  pkg/libblkid-dev:libblkid-dev pkg/libnbd-dev:libnbd-dev pkg/libewf-dev:libewf-dev
  pkg/libdsk4-dev:libdsk4-dev)
