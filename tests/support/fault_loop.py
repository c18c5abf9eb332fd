#!/usr/bin/env python3
"""Fails each system call of a representative run in turn.

  fault_loop.py PROGRAM SHIM SOURCE_DIR [--kinds open,read,...] [--errors EIO,...]

The run: a sample text, a language list naming two shipped profiles and a
missing one, and a data-series and a profile file of the sample left by an
earlier run. For every kind of call (open, read, write, close, fstat) and
every error (ENOENT, EACCES, EMFILE, ENOSPC, EIO, EINTR) the N-th call of
that kind fails with that error, for N = 1, 2, ... until a run injects
nothing (the preloaded SHIM counts the calls and logs the one it fails).
Each run must end either

  - with the fault-free run's output and files (the fault is harmless), or
  - with exit status the code the error maps to (ENOENT on an open for
    reading 2, elsewhere 3; EMFILE 4; EACCES 5; ENOSPC 101; EIO 100 on an
    open, read or fstat, 101 on a create, write or close) and the last line
    "Runtime error NNN at UUUU:LLLL." after console output that is a prefix
    of the fault-free run's;

and in every case the list must be unchanged, and every other file complete
(as the fault-free run leaves it), absent, or as it was before the run, with
no file besides these; the data-series and the profile file of the sample
must be both complete or both as before. EINTR is always harmless: the call
is repeated.

The exit status is 0 when every run keeps these rules; each one that does
not is printed.
"""

import argparse
import errno
import os
import re
import shutil
import subprocess
import sys
import tempfile

KINDS = ["open", "read", "write", "close", "fstat"]
ERRORS = ["ENOENT", "EACCES", "EMFILE", "ENOSPC", "EIO", "EINTR"]
LINE = re.compile(rb"Runtime error (\d{3}) at [0-9A-F]{4}:[0-9A-F]{4}\.\r\n\Z")


def expected_code(error, action):
    """The run-time error number a failed call ends the run with; action is
    read or create for an open, and call-use for the calls on a handle
    (fstat-read, close-create, write-console ...)."""
    reading = action == "read" or action.endswith("-read")
    if error == "ENOENT":
        # Only the opening of a file for reading can miss the file itself.
        return 2 if action in ("read", "fstat-read") else 3
    if error == "EMFILE":
        return 4
    if error == "EACCES":
        return 5
    if error == "ENOSPC":
        return 101
    if error == "EIO":
        return 100 if reading else 101
    return None


def setup(directory, source):
    """The files of the representative run, and what they hold before it."""
    with open(os.path.join(source, "examples", "sample.txt"), "rb") as f:
        sample = f.read()[:3000]
    files = {
        "s.txt": sample,
        "mirovant.lst": b"% two languages and one that is missing\r\n"
                        b"English english\r\nGerman german.lng\r\nKlingon klingon\r\n",
        # Left by an earlier run: a failed run must leave them as they were
        # or complete.
        "s.dat": b" 97\r\n 32\r\n",
        "s.lng": b"an old profile\r\n",
    }
    for name in ("english.lng", "german.lng"):
        with open(os.path.join(source, "languages", name), "rb") as f:
            files[name] = f.read()
    for name, data in files.items():
        with open(os.path.join(directory, name), "wb") as f:
            f.write(data)
    return files


def snapshot(directory):
    result = {}
    for name in os.listdir(directory):
        path = os.path.join(directory, name)
        if os.path.isfile(path):
            with open(path, "rb") as f:
                result[name] = f.read()
        else:
            result[name] = None
    return result


def run(program, shim, source, fault=None):
    """(status, output, files before, files after, injected line or None)."""
    directory = tempfile.mkdtemp(prefix="mirovant-fault-")
    try:
        before = setup(directory, source)
        log = os.path.join(directory, "..", os.path.basename(directory) + ".log")
        env = dict(os.environ)
        env.pop("MIROVANT_FAULT", None)
        if fault is not None:
            kind, n, error = fault
            env["LD_PRELOAD"] = shim
            env["MIROVANT_FAULT"] = "%s %d %d" % (kind, n, getattr(errno, error))
            env["MIROVANT_FAULT_LOG"] = log
            # A sanitizer runtime must come first otherwise; the shim only
            # passes calls on.
            env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0"
        p = subprocess.run([program, "s.txt"], cwd=directory, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, env=env, timeout=60)
        injected = None
        if os.path.exists(log):
            with open(log) as f:
                injected = f.read().strip()
            os.remove(log)
        return p.returncode, p.stdout, before, snapshot(directory), injected
    finally:
        shutil.rmtree(directory, ignore_errors=True)


def judge(fault, result, clean):
    """The rules a run broke, as text; empty when it kept them all."""
    status, out, before, after, injected = result
    clean_status, clean_out, _, clean_after, _ = clean
    kind, n, error = fault
    action = injected.split()[3] if injected else ""
    path = injected.split(" ", 4)[4] if injected else ""
    problems = []
    harmless = status == clean_status and out == clean_out and after == clean_after
    code = expected_code(error, action)
    # ENOENT at an open for reading is a file that vanished: the run may
    # also go on as the program does for a missing file, with its message.
    vanished = (error == "ENOENT" and action == "read" and status == 0 and
                ("The file %s does not exist!" % path).encode() in out)
    if not harmless and not vanished:
        if code is None:
            problems.append("an %s is repeated, yet the run differs from the fault-free one" % error)
        elif status != code:
            problems.append("exit status %d, not %d" % (status, code))
        m = LINE.search(out)
        if not m:
            problems.append("the output does not end with a run-time error line: %r" % out[-120:])
        else:
            if int(m.group(1)) != status:
                problems.append("the line names %s, the status is %d" % (m.group(1).decode(), status))
            printed = out[:m.start()]
            if not clean_out.startswith(printed):
                problems.append("the console output is not a prefix of the fault-free one: %r"
                                % printed[len(os.path.commonprefix([printed, clean_out])):][:120])
    # The sample's series and profile go together: a failed run leaves both
    # as they were, or both complete when it failed after making them, and
    # never a new series beside the old profile or the other way round.
    if not harmless:
        states = []
        for name in ("s.dat", "s.lng"):
            data = after.get(name)
            states.append("complete" if data == clean_after[name] else "as before" if data == before[name] else "other")
        if "other" not in states and states[0] != states[1]:
            problems.append("s.dat is %s, s.lng %s" % tuple(states))
    if after.get("mirovant.lst") != before["mirovant.lst"]:
        problems.append("the list changed: %r" % (after.get("mirovant.lst"),))
    for name, data in after.items():
        if name not in clean_after:
            problems.append("a file the fault-free run does not leave: %s" % name)
        elif data != clean_after[name] and data != before.get(name):
            problems.append("%s is neither complete nor as before (%s bytes)"
                            % (name, "a folder" if data is None else len(data)))
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("program")
    parser.add_argument("shim")
    parser.add_argument("source")
    parser.add_argument("--kinds", default=",".join(KINDS))
    parser.add_argument("--errors", default=",".join(ERRORS))
    args = parser.parse_args()

    clean = run(args.program, args.shim, args.source)
    if clean[0] != 0 or b"Best solution (2 tested):" not in clean[1]:
        print("the fault-free run failed:", clean[0], clean[1][-300:])
        return 1
    runs = 0
    problems = []
    for kind in args.kinds.split(","):
        for error in args.errors.split(","):
            n = 0
            while True:
                n += 1
                fault = (kind, n, error)
                result = run(args.program, args.shim, args.source, fault)
                runs += 1
                if result[4] is None:
                    if n == 1:
                        # Every kind of call happens in the run: the shim
                        # must have been in the way.
                        problems.append("%s %s: nothing injected at the first call" % (kind, error))
                    if result[:2] != clean[:2] or result[3] != clean[3]:
                        problems.append("%s #%d: a run without a fault differs from the fault-free one" % (kind, n))
                    break
                where = "%s #%d %s (%s)" % (kind, n, error, result[4].split(" ", 3)[3])
                problems += ["%s: %s" % (where, p) for p in judge(fault, result, clean)]
    for p in problems:
        print(p)
    print("%d runs, %d problems" % (runs, len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
