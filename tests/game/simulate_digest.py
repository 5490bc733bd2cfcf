#!/usr/bin/env python3
# The simulator's output, run by run, must stay the same for the same seed and options: every JSON line
# but the two timing fields of the summary. Each run is compared by a digest recorded here; a change of
# the engine that alters any play, score or frame count shows as a mismatch naming the run.
# Usage: simulate_digest.py GAME            check every run against its digest
#        simulate_digest.py GAME --record   print the runs with their digests, to update the table below
import hashlib
import re
import subprocess
import sys

# (name, arguments after --simulate, digest of the output without the timing fields)
RUNS = [
    ("quindora", ["60", "--seed", "7"], "98dafade5359bd66d3d2735c07686651"),
    ("velmo", ["60", "--seed", "11", "--mode", "velmo"], "a2c8f3a367254534043032758acb5d93"),
    ("plays", ["12", "--seed", "3", "--log-plays"], "079d60b07480ce68adef87d9a318dabe"),
    ("velmo-plays", ["12", "--seed", "5", "--mode", "velmo", "--log-plays"], "b003f636f9a2c082eab4d6d0d7a12b11"),
    ("random-seat0", ["40", "--seed", "9", "--seat0", "random", "--log-plays"], "a63ecf8b1d80effc561df3df91b4c2c4"),
    ("random-velmo", ["40", "--seed", "13", "--seat0", "random", "--mode", "velmo"], "156aa1d78f5a0de14c5eeb6efd3de9a9"),
    ("matches", ["4", "--seed", "21", "--matches"], "f82a79c2b6b801090203215e98e656fc"),
    ("slow", ["20", "--seed", "17", "--slow", "--log-plays"], "d68c455f969e4bccea76daa9ad0f1251"),
    ("slow-random", ["10", "--seed", "19", "--slow", "--seat0", "random"], "4092adc2dc233db0437f4e44e91ddfea"),
    ("we-strong", ["2", "--seed", "23", "--we", "strong", "--log-plays"], "a2cccf875ca066d43db44f6509fc5ebe"),
    ("they-strong", ["2", "--seed", "29", "--they", "strong", "--mode", "velmo"], "66addb7b3111643d85e0d2021bc8151a"),
]

TIMING = re.compile(r',"(seconds|hands_per_second)":[^,}]*')


def digest(game, args):
    done = subprocess.run([game, "--simulate", *args], capture_output=True, timeout=300)
    if done.returncode != 0:
        sys.exit(f"quindora --simulate {' '.join(args)}: status {done.returncode}\n{done.stderr.decode()}")
    text = TIMING.sub("", done.stdout.decode())
    return hashlib.sha256(text.encode()).hexdigest()[:32]


def main():
    game = sys.argv[1]
    record = "--record" in sys.argv[2:]
    failed = []
    for name, args, expected in RUNS:
        got = digest(game, args)
        if record:
            print(f'    ("{name}", {args!r}, "{got}"),'.replace("'", '"'))
        elif got != expected:
            failed.append(f"{name} (--simulate {' '.join(args)}): digest {got}, expected {expected}")
    if failed:
        sys.exit("simulator output changed:\n  " + "\n  ".join(failed))


if __name__ == "__main__":
    main()
