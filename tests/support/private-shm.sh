#!/bin/sh
# Runs a test program with a /dev/shm of its own, when it can (as root): JACK keeps a registry
# of its servers there with room for eight, and frees the entry of a server that died only when
# a server of the same name starts again. Test servers are named after their test process, so
# every killed one would keep its entry for good, and after eight such runs no JACK server
# could start on the machine. A private tmpfs goes away with the test.
if [ "$(id -u)" = 0 ] && command -v unshare >/dev/null 2>&1; then
    exec unshare -m sh -c 'mount -t tmpfs -o mode=1777 tmpfs /dev/shm && exec "$@"' sh "$@"
fi
exec "$@"
