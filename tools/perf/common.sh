# Shared by the measuring scripts in this folder (sourced, from the repository's root).
#
#   perf_start NAME BIN   $assets: the assets of BIN's own source tree (build/<preset>/bayline),
#                         else this tree's; $work: a scratch folder. At exit the game ($game,
#                         when set), the Xvfb and the folder go.
#   perf_xvfb DISPLAY VAR starts an Xvfb of its own on DISPLAY (VAR names the variable that
#                         picks another display) and exports DISPLAY.
game="" xvfb=""
perf_cleanup() {
  [ -n "$game" ] && kill "$game" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  [ -n "${work:-}" ] && rm -rf "$work"
  return 0
}
perf_start() {
  [ -x "$2" ] || { echo "no executable at $2 (build the release preset first)" >&2; exit 2; }
  assets=$PWD/assets
  [ -f "$(dirname "$2")/../../assets/Fonts/fontmap.json" ] && assets=$(cd "$(dirname "$2")/../../assets" && pwd)
  work=$(mktemp -d "${TMPDIR:-/tmp}/bayline-$1.XXXXXX")
  trap perf_cleanup EXIT
}
perf_xvfb() {
  command -v Xvfb >/dev/null || { echo "needs Xvfb" >&2; exit 2; }
  Xvfb "$1" -screen 0 1280x1024x24 >/dev/null 2>&1 &
  xvfb=$!
  sleep 1
  kill -0 "$xvfb" 2>/dev/null || { echo "Xvfb could not start on $1 (set $2)" >&2; exit 2; }
  export DISPLAY=$1
}
