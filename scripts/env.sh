# Sourced by the run and test scripts: settings for Chromium inside Qt WebEngine on this kind of machine.
# Chromium refuses to start its sandbox as root; only then is it switched off, and only here, never in code.
# --log-level=3 keeps Chromium's own error lines (D-Bus, GPU command buffer) off stderr; the program's
# messages go through Qt's logging and are not touched. Flags given by the caller come last and win.
flags="--log-level=3 --disable-background-networking --disable-component-update"
if [ "$(id -u)" -eq 0 ]; then
  flags="$flags --no-sandbox"
fi
export QTWEBENGINE_CHROMIUM_FLAGS="$flags ${QTWEBENGINE_CHROMIUM_FLAGS:-}"
export QTWEBENGINE_DISABLE_SANDBOX=$([ "$(id -u)" -eq 0 ] && echo 1 || echo 0)
