# The Debian packages of a list that are not installed; sourced, not run.
# Shared by scripts/bootstrap.sh and the check scripts.

# missing_packages PACKAGE...: writes, a line each, those not installed.
missing_packages() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}
