"""Waiting on conditions with deadlines, never for a fixed time."""

import time


class Timeout(AssertionError):
    pass


def until(condition, timeout, what, interval=0.05):
    """Polls `condition` until it returns something true and returns that.

    Raises Timeout naming `what` when the deadline passes. Exceptions of the
    condition count as "not yet" (an accessible object may vanish while the
    program rebuilds a list), the last one is named in the failure.
    """
    deadline = time.monotonic() + timeout
    last_error = None
    while True:
        try:
            value = condition()
            if value:
                return value
            last_error = None
        except Exception as error:  # noqa: BLE001 - reported below
            last_error = error
        if time.monotonic() >= deadline:
            detail = f" (last error: {last_error!r})" if last_error else ""
            raise Timeout(f"waited {timeout:.1f} s for {what}{detail}")
        time.sleep(interval)


def equal(get, expected, timeout, what, show=repr):
    """Waits until get() == expected; the failure shows the last value.

    For what the program shows after an event whose effects may still be
    on their way (report lines still in the pipe when the scanner ends)."""
    seen = [None]

    def check():
        seen[0] = get()
        return seen[0] == expected

    try:
        until(check, timeout, what)
    except Timeout as error:
        raise Timeout(f"{error}\nexpected: {show(expected)}\nshown:    {show(seen[0])}") from None
    return seen[0]
