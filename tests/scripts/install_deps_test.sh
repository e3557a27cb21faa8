#!/usr/bin/env bash
# Runs scripts/install-deps.sh with a PATH of our own making:
#  1. this machine, set up already, with no apt-get or apt-cache to be found: exits 0;
#  2. apt doubles that know every name but one: refuses that name before any install;
#  3. apt doubles whose install leaves one package uninstalled: says so and fails;
#  4. the same doubles with nothing amiss: installs and exits 0.
set -uo pipefail
script=$1
bash=$(command -v bash)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

tool() { # tool <dir> <name>: the real command, found on the normal PATH
  local found
  found=$(command -v "$2") || { echo "no $2 on this machine"; exit 1; }
  ln -s "$found" "$1/$2"
}

# 1. Set up already: the script must not look for apt at all.
real=$work/real && mkdir "$real"
for t in dpkg-query grep id; do tool "$real" "$t"; done
if ! out=$(PATH=$real "$bash" "$script" 2>&1); then
  fail "an installed machine still asked apt (needs: $(echo "$out" | tr '\n' ' '))"
fi
[ -z "$out" ] || fail "an installed machine printed: $out"

# The apt doubles: dpkg-query knows what the fake install put in, apt-get logs its calls.
fakes=$work/fakes && mkdir "$fakes"
for t in grep; do tool "$fakes" "$t"; done
cat >"$fakes/id" <<'SH'
#!/bin/bash
echo 0
SH
cat >"$fakes/dpkg-query" <<'SH'
#!/bin/bash
# dpkg-query -W -f=FORMAT NAME...: one line per installed name.
shift 2
status=0
for name in "$@"; do
  if [ -f "$FAKE_STATE/installed" ] && [ "$name" != "${FAKE_NEVER_INSTALLS:-}" ]; then
    echo "$name install ok installed"
  else
    echo "dpkg-query: no packages found matching $name" >&2
    status=1
  fi
done
exit $status
SH
cat >"$fakes/apt-cache" <<'SH'
#!/bin/bash
# apt-cache show --no-all-versions NAME...: a record for each real package.
shift 2
for name in "$@"; do
  if [ "$name" = "${FAKE_VIRTUAL:-}" ]; then
    echo "N: Can't select versions from package '$name' as it is purely virtual" >&2
  else
    printf 'Package: %s\nVersion: 1.0\n\n' "$name"
  fi
done
SH
cat >"$fakes/apt-get" <<'SH'
#!/bin/bash
echo "$*" >>"$FAKE_STATE/apt-get.log"
case " $* " in *" install "*) : >"$FAKE_STATE/installed" ;; esac
exit 0
SH
chmod +x "$fakes"/*

# 2. One name apt has no package for: refused, nothing installed.
state=$work/state2 && mkdir "$state"
if out=$(PATH=$fakes FAKE_STATE=$state FAKE_VIRTUAL=fonts-inter "$bash" "$script" 2>&1); then
  fail "a virtual package name was accepted"
fi
echo "$out" | grep -q 'not a real package name.*fonts-inter' || fail "the refusal did not name the package: $out"
if grep -q install "$state/apt-get.log" 2>/dev/null; then fail "apt-get install ran despite the refusal"; fi

# 3. The install leaves a package uninstalled: the script fails instead of passing.
state=$work/state3 && mkdir "$state"
if out=$(PATH=$fakes FAKE_STATE=$state FAKE_NEVER_INSTALLS=cmake "$bash" "$script" 2>&1); then
  fail "a package the install did not put in was passed over"
fi
echo "$out" | grep -q 'still not installed after apt-get: cmake$' || fail "the failure did not name cmake: $out"
grep -q 'install' "$state/apt-get.log" 2>/dev/null || fail "no install was tried"

# 4. A clean fake run installs and then passes.
state=$work/state4 && mkdir "$state"
PATH=$fakes FAKE_STATE=$state "$bash" "$script" >/dev/null 2>&1 || fail "a clean install failed"

if [ "$failures" -eq 0 ]; then
  echo "install-deps: all checks passed"
  exit 0
fi
exit 1
