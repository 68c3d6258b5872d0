// How the worker threads of the parallel loops wait for work.
#pragma once

namespace platform {

// Threads of a parallel loop that run out of work wait at its end for the
// others. The OpenMP runtime's default is to spin there for some
// milliseconds, which on a machine with other work takes the processors from
// the threads still working: a far-field cut on 8 threads with 4 busy
// processes beside it ran 20 to 30 % slower than on 4, and level with 4 once
// the waiting threads slept. The runtime reads its wait policy once, from the
// environment, in its own initialiser, before the program's initialisers
// and main() run; so a program starts itself again, once, with
// OMP_WAIT_POLICY=passive, unless the user has chosen a policy or a spin
// count. The started image runs as the user started the first: the same
// arguments (argv[0] included), the program's own file (so its process name,
// which the kernel takes from that file, is the program's), and the CPUs the
// user gave, which a binding of the runtime's (OMP_PROC_BIND, OMP_PLACES)
// narrowed to one before main. Call it first thing in main(), with main's
// argv. It returns when nothing is to be done or the program cannot be
// started again (then the runtime's default and binding stay). `self` is
// the program to start (this one; tests pass another).
void restartWithPassiveThreadWaits(char** argv, const char* self = "/proc/self/exe");

} // namespace platform
