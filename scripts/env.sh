# Sourced by the run and test scripts: settings for Chromium inside Qt WebEngine on this kind of machine.
# Chromium refuses to start its sandbox as root; only then is it switched off, and only here, never in code.
flags="--disable-background-networking --disable-component-update"
if [ "$(id -u)" -eq 0 ]; then
  flags="$flags --no-sandbox"
fi
export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:-} $flags"
export QTWEBENGINE_DISABLE_SANDBOX=$([ "$(id -u)" -eq 0 ] && echo 1 || echo 0)
