#pragma once

// Code page 437 inside, UTF-8 outside: what comes in (arguments, environment,
// typed keys, redirected input) is decoded, what goes out (screen, standard
// output, files, file names) is encoded. The POSIX host's boundary speaks the
// codec that every room shares.

#include "platform/utf8.h"
