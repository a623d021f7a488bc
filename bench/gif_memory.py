#!/usr/bin/env python3
"""What an animated GIF costs wirepose-render in memory at two lengths: the peak resident size
(the maximum resident set that /usr/bin/time reports) of `--animate --keys 2222 --frames N` on the
bundled sample, written to a file in a temporary folder as a user writes it, for a short and a
long run, with the GIF's size and the run's time beside it. The GIF is written as it is encoded,
so the long run should need no more memory than the short one. Ends with status 1 when the long
run's peak is more than 2 MiB above the short one's.
  bench/gif_memory.py [RENDER [SHORT [LONG]]]   defaults: build/wirepose-render 200 200000
The renderer runs under /usr/bin/time (Debian's time package): a child of this script would
count the script's own resident size as its peak, since the kernel keeps a process's peak across
exec."""

import os
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RENDER = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "wirepose-render")
SHORT = int(sys.argv[2]) if len(sys.argv) > 2 else 200
LONG = int(sys.argv[3]) if len(sys.argv) > 3 else 200000
MODEL = os.path.join(ROOT, "samples", "torus.mdl")
TARGET_KIB = 2048  # the long run's peak at most this far above the short one's


def measure(frames, folder):
    """The run's peak resident size in KiB, the GIF's size in bytes and the seconds it took."""
    out = os.path.join(folder, f"turning-{frames}.gif")
    told = os.path.join(folder, "peak")
    started = time.monotonic()
    run = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", told, RENDER, "--animate", "--keys",
                          "2222", "--frames", str(frames), MODEL, out], stdin=subprocess.DEVNULL)
    seconds = time.monotonic() - started
    if run.returncode != 0:
        raise SystemExit(f"gif_memory.py: {RENDER} --frames {frames} ended with {run.returncode}")
    with open(told) as peak:
        kib = int(peak.read().split()[-1])
    size = os.path.getsize(out)
    os.remove(out)
    return kib, size, seconds


def main():
    print(f"processor: {processor()}")
    with tempfile.TemporaryDirectory(prefix="wirepose-gif-memory-") as folder:
        results = {}
        for frames in (SHORT, LONG):
            peak, size, seconds = measure(frames, folder)
            results[frames] = peak
            print(f"--frames {frames:>9}: peak resident {peak / 1024:7.1f} MiB, GIF "
                  f"{size / 2**20:9.1f} MiB, {seconds:7.1f} s ({(frames + 1) / seconds:.0f} "
                  "frames a second)")
    grown = results[LONG] - results[SHORT]
    missed = grown > TARGET_KIB
    print(f"the long run's peak is {grown / 1024:+.2f} MiB from the short one's "
          f"(target at most +{TARGET_KIB / 1024:.0f} MiB){'  MISSED' if missed else ''}")
    return 1 if missed else 0


def processor():
    with open("/proc/cpuinfo") as info:
        for line in info:
            if line.startswith("model name"):
                return line.split(":", 1)[1].strip()
    return "unknown"


if __name__ == "__main__":
    sys.exit(main())
