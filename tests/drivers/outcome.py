"""How the Python test drivers that ctest runs end: passed, failed or skipped.

A driver raises Failure or Skip from anywhere below its main function and hands that function's
body to exit_status, which prints why and gives the status for ctest."""

SKIP = 77  # the tests' SKIP_RETURN_CODE


class Failure(Exception):
    pass


class Skip(Exception):
    pass


def exit_status(body, note_after_failure=None):
    """Runs `body` (which returns 0 when the test passed); a Skip or Failure it raises becomes a
    line saying why and status 77 or 1. `note_after_failure` gives a line to print after a
    failure's, such as where the driver's log is."""
    try:
        return body()
    except Skip as skip:
        print(f"skipped: {skip}")
        return SKIP
    except Failure as failure:
        print(f"FAILED: {failure}")
        if note_after_failure:
            print(note_after_failure())
        return 1
