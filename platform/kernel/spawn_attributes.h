// The attributes every child of the layer starts with: no blocked signals and
// SIGPIPE back at its default (the layer itself ignores it).
#pragma once
#include <signal.h>
#include <spawn.h>

/// Initialises attr with those attributes and the further POSIX_SPAWN_* flags.
inline void InitSpawnAttributes(posix_spawnattr_t& attr, short extraFlags = 0) {
    posix_spawnattr_init(&attr);
    sigset_t none, pipeDefault;
    sigemptyset(&none);
    sigemptyset(&pipeDefault);
    sigaddset(&pipeDefault, SIGPIPE);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &pipeDefault);
    posix_spawnattr_setflags(
        &attr, static_cast<short>(POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | extraFlags));
}
