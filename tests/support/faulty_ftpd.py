#!/usr/bin/python3
"""pyftpdlib with one fault or behaviour of the tests' own, for whole runs of the installer.

    faulty_ftpd.py FAULT HOME USER PASSWORD [PORT]

Serves HOME on 127.0.0.1 (on PORT, else a free port; printed as pyftpdlib
prints it) to one user with write rights. FAULT is one of:

  double-226       every "226" reply is sent twice
  multiline-257    PWD answers "257-Current folder" before the line with the path
  endless-listing  a folder named "Endless" lists without end
  trickle-listing  a folder named "Trickle" lists one byte every 20 ms, without end
  stor-552         the reply after an upload's data is "552 Quota exceeded."
  pwd-451          PWD in a folder named "Locked" answers "451 Local error in processing"
  windows-1252     no fault: names cross the wire in Windows-1252, as the recorder's
                   own server sends them, and are kept on HOME as UTF-8, as the
                   recorder stand-in keeps them
"""
import itertools
import os
import sys
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import ThreadedFTPServer

LINE = b"-rw-r--r--   1 owner    group           5 Dec 01 12:00 a.tap\r\n"


class EndlessListing:
    """A producer that never ends: many lines at a time, or one byte after a pause."""

    def __init__(self, pause):
        self.pause = pause
        self.bytes = itertools.cycle(LINE)

    def more(self):
        if not self.pause:
            return LINE * 1000
        time.sleep(self.pause)  # each connection has a thread of its own
        return bytes([next(self.bytes)])


WIRE = "cp1252"


def recoded(lines):
    """Listing lines made in UTF-8, in Windows-1252."""
    for line in lines:
        yield line.decode("utf8").encode(WIRE, "replace")


class Windows1252FS(AbstractedFS):
    """Listing lines, which pyftpdlib makes in UTF-8, go out in Windows-1252."""

    def format_list(self, *args, **kwargs):
        return recoded(super().format_list(*args, **kwargs))

    def format_mlsx(self, *args, **kwargs):
        return recoded(super().format_mlsx(*args, **kwargs))


class FaultyHandler(FTPHandler):
    fault = ""
    last_command = ""

    def pre_process_command(self, line, cmd, arg):
        self.last_command = cmd
        super().pre_process_command(line, cmd, arg)

    def respond(self, resp, *args, **kwargs):
        ends_upload = resp.startswith("226") and self.last_command == "STOR"
        if self.fault == "stor-552" and ends_upload:
            resp = "552 Quota exceeded."
        super().respond(resp, *args, **kwargs)
        if self.fault == "double-226" and resp.startswith("226"):
            super().respond(resp, *args, **kwargs)

    def ftp_PWD(self, line):
        if self.fault == "multiline-257":
            self.push("257-Current folder\r\n")
        if self.fault == "pwd-451" and os.path.basename(self.fs.cwd) == "Locked":
            self.respond("451 Local error in processing")
            return
        super().ftp_PWD(line)

    def ftp_LIST(self, path):
        folder = os.path.basename(path.rstrip("/"))
        pause = {("endless-listing", "Endless"): 0, ("trickle-listing", "Trickle"): 0.02}
        if (self.fault, folder) in pause:
            listing = EndlessListing(pause[(self.fault, folder)])
            self.push_dtp_data(listing, isproducer=True, cmd="LIST")
            return path
        return super().ftp_LIST(path)


class Windows1252Handler(FaultyHandler):
    """Commands read, and replies sent, in Windows-1252."""

    abstracted_fs = Windows1252FS

    def decode(self, data):
        return data.decode(WIRE, self.unicode_errors)

    def push(self, s):
        super(FTPHandler, self).push(s.encode(WIRE, "replace"))


def main():
    fault, home, user, password = sys.argv[1:5]
    port = int(sys.argv[5]) if len(sys.argv) > 5 else 0
    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, home, perm="elradfmwMT")
    handler = Windows1252Handler if fault == "windows-1252" else FaultyHandler
    handler.fault = fault
    handler.authorizer = authorizer
    server = ThreadedFTPServer(("127.0.0.1", port), handler)
    print("starting FTP server on 127.0.0.1:%d" % server.address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
