#!/usr/bin/env python3
"""Drives a running stage over its control socket (docs/CONTROL_PROTOCOL.md).

A quorvane-run that holds a stage serves it on $XDG_RUNTIME_DIR/quorvane/{serial}.sock. Any
number of scripts may read it; one at a time takes control and changes it:

    from quorvane_client import Stage
    stage = Stage.connect_local()        # the one stage served here
    stage.acquire()
    stage.set(40.0)                      # returns once 40 °C is reached and holds
    print(stage.read()["temperature"])

Standard library only.
"""

import glob
import json
import os
import socket

PROTOCOL_VERSION = 1


class StageError(Exception):
    """The stage refused a request or could not carry it out; the text says why."""

    def __init__(self, message, answer=None):
        super().__init__(message)
        self.answer = answer or {}


class Stage:
    """One connection to a stage's control socket."""

    def __init__(self, path):
        self.path = path
        self._socket = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self._socket.connect(path)
        self._file = self._socket.makefile("rwb")
        self._next_id = 0

    @staticmethod
    def socket_folder():
        runtime = os.environ.get("XDG_RUNTIME_DIR")
        if not runtime:
            raise StageError("XDG_RUNTIME_DIR is not set: there is no control socket to find")
        return os.path.join(runtime, "quorvane")

    @classmethod
    def connect_local(cls, serial=None):
        """Connects to the stage with this serial number, or to the only one served here."""
        folder = cls.socket_folder()
        if serial is not None:
            return cls(os.path.join(folder, "%d.sock" % int(serial)))
        found = sorted(glob.glob(os.path.join(folder, "*.sock")))
        if not found:
            raise StageError("no stage is served in %s" % folder)
        if len(found) > 1:
            names = ", ".join(os.path.basename(path)[: -len(".sock")] for path in found)
            raise StageError("%d stages are served (%s); name one: connect_local(serial=...)" % (len(found), names))
        return cls(found[0])

    def request(self, name, **fields):
        """Sends one request and returns its answer; raises StageError when it holds an error."""
        self._next_id += 1
        message = dict(fields, request=name, id=self._next_id)
        self._file.write(json.dumps(message).encode("utf-8") + b"\n")
        self._file.flush()
        while True:
            line = self._file.readline()
            if not line:
                raise StageError("the connection to %s was closed" % self.path)
            answer = json.loads(line)
            # Only the answer to this request; the others have no caller waiting any more.
            if answer.get("id") == self._next_id or "id" not in answer:
                break
        if "error" in answer:
            raise StageError(answer["error"], answer)
        return answer

    def hello(self):
        answer = self.request("hello")
        if answer.get("protocol") != PROTOCOL_VERSION:
            raise StageError("the stage speaks protocol %s, this client %d" % (answer.get("protocol"), PROTOCOL_VERSION))
        return answer

    def read(self):
        """The latest reading and the stage's state."""
        return self.request("read")

    def acquire(self):
        """Takes control; fails while another client holds it."""
        return self.request("acquire")

    def release(self):
        return self.request("release")

    def set(self, t=None, wait=True, timeout=None, band=None, hold=None, **settings):
        """Sets the setpoint `t` (°C) and any of margin, ramp_time, fan and enable.

        With `wait`, returns once the temperature lies within `band` °C of the setpoint (the
        stage's margin when not given) for `hold` seconds, or raises StageError after `timeout`
        seconds. Returns what the stage holds.
        """
        if t is not None:
            settings["setpoint"] = t
        held = self.request("set", **settings)
        if wait and t is not None:
            self.wait(band=band, hold=hold, timeout=timeout)
        return held

    def wait(self, band=None, hold=None, timeout=None):
        fields = {key: value for key, value in (("band", band), ("hold", hold), ("timeout", timeout)) if value is not None}
        return self.request("wait", **fields)

    def close(self):
        self._file.close()
        self._socket.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


if __name__ == "__main__":
    with Stage.connect_local() as stage:
        print(json.dumps(stage.hello()))
        print(json.dumps(stage.read()))
