"""The lines of the program's log (the run-time's "cvi: ..." lines on its
standard error) that are faults of the program wherever they show: a call
on a panel or control that is gone, a cursor put off its axis, a size set
below zero. A checker that runs the program or its panels reads its log
through here, so that a new kind of fault is one row in one place.
"""

LOG_FAULTS = ("does not exist", "outside the axis range", "is negative")


def log_faults(log):
    """Each line of the log that says a fault, as the checker reports it."""
    return [f"the program's log says {line.strip()!r}" for line in log.splitlines()
            if any(fault in line for fault in LOG_FAULTS)]
