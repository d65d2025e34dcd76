"""Counts the notes in a sound output written by SDL's disk driver (signed
16-bit stereo at 44100 Hz): a note is an attack, a 10 ms stretch louder than
LOUD after at least 300 ms without one. Between the recording's notes there
is only a faint hiss, so every note played, the same note again included,
has an attack of its own.
Usage: notes.py FILE
"""
import array
import sys

LOUD = 2000          # peak of a 10 ms stretch; the hiss stays far below
FRAME = 441 * 2      # 10 ms of stereo samples
QUIET_FRAMES = 30    # 300 ms

samples = array.array("h")
with open(sys.argv[1], "rb") as f:
    samples.frombytes(f.read())
if sys.byteorder == "big":
    samples.byteswap()

notes = 0
quiet = QUIET_FRAMES
for start in range(0, len(samples) - FRAME + 1, FRAME):
    frame = samples[start:start + FRAME]
    if max(max(frame), -min(frame)) > LOUD:
        if quiet >= QUIET_FRAMES:
            notes += 1
        quiet = 0
    else:
        quiet += 1
print(notes)
