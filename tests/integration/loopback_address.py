"""The loopback address of a test whose recorder listens on port 30000, where
an installed recorder listens for the PC program's default settings: the
free-port rule gives way there, as the program must reach the recorder
without a port of its own in its settings. Each such test has its number N
(the table in tests/support/README.md; tests/support/loopback_address.h is
the same rule for the C++ tests) and listens on 127.0.0.N, so tests side by
side all use port 30000; PQ_TEST_LOOPBACK_BASE adds to every N, so that
suites run side by side on one machine take addresses apart (127.0.b.n for
base + N = 256 b + n)."""
import os
import socket

RECORDER_PORT = 30000


def loopback_address(n):
    k = int(os.environ.get("PQ_TEST_LOOPBACK_BASE") or 0) + n
    return f"127.0.{k >> 8 & 255}.{k & 255}"


def cannot_listen(address, port=RECORDER_PORT):
    """None when a recorder could listen there (bound as cv2app binds, with
    address reuse), else a message that says why not."""
    probe = socket.socket()
    probe.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    try:
        probe.bind((address, port))
        probe.listen()
        return None
    except OSError as error:
        return (f"{address}:{port} is taken ({error.strerror}): another run of this test or a recorder started by "
                "hand listens there; PQ_TEST_LOOPBACK_BASE moves the suite's recorders to other loopback addresses")
    finally:
        probe.close()
