"""The tool tests' way of counting: every check is recorded, the failures are printed at the
end with the closing line `N passed, N failed`, and the exit status says whether any failed."""

import subprocess
import sys

_failures = []
_passed = 0


def run(command, stdin=None):
    """(exit status, standard output, standard error) of `command`, within a minute."""
    p = subprocess.run(command, input=stdin, capture_output=True, text=True, timeout=60)
    return p.returncode, p.stdout, p.stderr


def check(name, condition, detail=""):
    global _passed
    if condition:
        _passed += 1
    else:
        _failures.append(f"{name}: {detail}")


def finish():
    for f in _failures:
        print("FAIL", f)
    print(f"{_passed} passed, {len(_failures)} failed")
    sys.exit(1 if _failures else 0)
