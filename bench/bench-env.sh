# Sourced by the program benchmarks' scripts: Chromium's flags (scripts/env.sh) and a temporary XDG home
# for the run, removed at its end. The program keeps its settings, window place and watch history there:
# a run's own, never the user's.
source scripts/env.sh
xdg=$(mktemp -d)
trap 'rm -rf "$xdg"' EXIT
export XDG_CONFIG_HOME=$xdg/config XDG_DATA_HOME=$xdg/data XDG_STATE_HOME=$xdg/state XDG_CACHE_HOME=$xdg/cache
