#!/usr/bin/env python3
"""Times two commands as whole processes, in turns, pinned to one core.

    bench/pair_time.py [--core N] [--runs N] [--env NAME=VALUE ...] -- A... -- B...

Each run is timed from the spawn to the reaped exit (no shell, no timing
tool in between), so the figures hold the process's start-up and exit and
nothing else. The two commands run alternately after one untimed run of
each, so a slow spell of the machine falls on both alike. Prints, for each,
the median and fastest wall time, then the ratio A/B of the medians, of the
fastest runs and the median of the ratios of neighbouring runs. (Peak memory
is not reported: a spawned child's count starts from this process's.)
"""
import os
import statistics
import sys
import time


def run(argv, env):
    t0 = time.perf_counter()
    pid = os.posix_spawnp(argv[0], argv, env,
                          file_actions=[(os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0),
                                        (os.POSIX_SPAWN_OPEN, 2, os.devnull, os.O_WRONLY, 0)])
    _, status = os.waitpid(pid, 0)
    t1 = time.perf_counter()
    if not os.WIFEXITED(status):
        sys.exit(f"{argv[0]} did not exit normally")
    return t1 - t0


def main():
    args = sys.argv[1:]
    core, runs, extra = 2, 15, {}
    while args and args[0] != "--":
        opt = args.pop(0)
        if opt == "--core":
            core = int(args.pop(0))
        elif opt == "--runs":
            runs = int(args.pop(0))
        elif opt == "--env":
            k, _, v = args.pop(0).partition("=")
            extra[k] = v
        else:
            sys.exit(__doc__)
    if not args:
        sys.exit(__doc__)
    rest = args[1:]
    if "--" not in rest:
        sys.exit(__doc__)
    cut = rest.index("--")
    a, b = rest[:cut], rest[cut + 1:]
    if not a or not b:
        sys.exit(__doc__)
    os.sched_setaffinity(0, {core})
    env = dict(os.environ, **extra)
    run(a, env)
    run(b, env)
    ta, tb = [], []
    for _ in range(runs):
        ta.append(run(a, env))
        tb.append(run(b, env))
    ma, mb = statistics.median(ta), statistics.median(tb)
    pairs = statistics.median(x / y for x, y in zip(ta, tb))
    print(f"A {ma:.4f} s median {min(ta):.4f} s fastest")
    print(f"B {mb:.4f} s median {min(tb):.4f} s fastest")
    print(f"ratio {ma / mb:.3f} median {min(ta) / min(tb):.3f} fastest {pairs:.3f} pairs")


if __name__ == "__main__":
    main()
