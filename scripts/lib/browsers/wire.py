"""A browser's own protocol over a WebSocket: JSON commands with an id, answered by a message of
the same id, and events in between. Chromium's DevTools protocol and WebDriver BiDi both take
this shape; the client is Debian's python3-websocket."""

import json
import time

import websocket


class ProtocolError(RuntimeError):
    """The browser answered a command with an error."""


class MessageSocket:
    def __init__(self, url, seconds):
        self.socket = websocket.create_connection(url, timeout=seconds, suppress_origin=True)
        self.seconds = seconds
        self.last_id = 0
        self.listeners = {}  # event name: function of the event's parameters

    def on(self, event, listener):
        self.listeners[event] = listener

    def call(self, method, params=None, **fields):
        """Sends the command and returns its result, handing the events that come first to
        their listeners."""
        self.last_id += 1
        sent = self.last_id
        self.socket.send(json.dumps({"id": sent, "method": method, "params": params or {},
                                     **fields}))
        while True:
            message = self.receive()
            if message.get("id") == sent:
                return self.result_of(method, message)

    def pump_until(self, condition, what):
        """Handles events until the condition holds."""
        deadline = time.monotonic() + self.seconds
        while not condition():
            if time.monotonic() > deadline:
                raise TimeoutError(f"timed out after {self.seconds} s waiting for {what}")
            self.receive()

    def receive(self):
        message = json.loads(self.socket.recv())
        if "id" not in message and message.get("method") in self.listeners:
            self.listeners[message["method"]](message.get("params", {}))
        return message

    @staticmethod
    def result_of(method, message):
        # DevTools: "error": {"message": ...}; BiDi: "error": code, "message": ...
        error = message.get("error")
        if error:
            detail = error.get("message") if isinstance(error, dict) else message.get("message")
            raise ProtocolError(f"{method}: {detail or error}")
        return message.get("result", {})

    def close(self):
        self.socket.close()
