#!/usr/bin/env bash
# Plays Umbrivane. On a fresh Debian 12 machine, from the top of the checkout: installs the
# packages the project needs (setup.sh), builds the optimised programs and the data set, installs
# them into ./install and starts the launcher there, which shows its intro and then starts the
# game. Run it from a desktop session with sound.
#
#   ./play.sh               build, install and play
#   ./play.sh --no-start    build and install only, then print the command that starts the game
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
folder="$here/install"
start=1
case "${1:-}" in
"") ;;
--no-start) start=0 ;;
*)
    echo "usage: $0 [--no-start]" >&2
    exit 2
    ;;
esac

cd "$here"
./setup.sh
cmake --preset release
cmake --build --preset release
cmake --install build/release --prefix "$folder"

if [[ $start -eq 0 ]]; then
    echo "play: installed into $folder; start the game with:"
    echo "    (cd \"$folder\" && ./Umbrivane)"
    exit 0
fi
# The launcher finds its intro video in its current folder and starts the game core beside it.
cd "$folder"
exec ./Umbrivane
