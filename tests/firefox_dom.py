#!/usr/bin/env python3
"""Loads a page in headless Firefox ESR and prints its DOM once a condition holds.

Firefox has no dump of the DOM on its command line, so this drives it over Marionette, its
own remote protocol (frames of LENGTH:JSON over TCP), with a fresh profile that is removed at
the end. Usage: firefox_dom.py URL CONDITION, CONDITION being a script expression that turns
true when the page is done; the DOM is printed then, or after the bound with exit status 2.
"""
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

FIREFOX = os.environ.get("LINKSTAT_FIREFOX", "/usr/bin/firefox-esr")
START_SECONDS = 20  # until Marionette answers
DONE_SECONDS = 20   # until the page's condition holds

PREFERENCES = {
    "browser.shell.checkDefaultBrowser": False,
    "datareporting.policy.dataSubmissionEnabled": False,
    "toolkit.telemetry.reportingpolicy.firstRun": False,
    "app.update.disabledForTesting": True,
    "browser.startup.homepage_override.mstone": "ignore",
    "browser.startup.page": 0,
    "browser.sessionstore.resume_from_crash": False,
    "network.captive-portal-service.enabled": False,
    "network.connectivity-service.enabled": False,
    "extensions.update.enabled": False,
    "app.normandy.enabled": False,
}


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def write_profile(profile, port):
    lines = ['user_pref("marionette.port", %d);' % port]
    lines += ["user_pref(%s, %s);" % (json.dumps(k), json.dumps(v)) for k, v in PREFERENCES.items()]
    with open(os.path.join(profile, "user.js"), "w") as f:
        f.write("\n".join(lines) + "\n")


class Marionette:
    """One connection: reads the server's greeting, then sends commands and reads answers."""

    def __init__(self, port, deadline):
        while True:
            try:
                self.sock = socket.create_connection(("127.0.0.1", port), timeout=5)
                break
            except OSError:
                if time.monotonic() > deadline:
                    raise TimeoutError("Marionette did not answer")
                time.sleep(0.1)
        self.sock.settimeout(DONE_SECONDS)
        self.buffer = b""
        self.next_id = 0
        self.read_frame()

    def read_frame(self):
        while b":" not in self.buffer:
            self.receive()
        length, _, rest = self.buffer.partition(b":")
        self.buffer = rest
        while len(self.buffer) < int(length):
            self.receive()
        frame, self.buffer = self.buffer[: int(length)], self.buffer[int(length):]
        return json.loads(frame)

    def receive(self):
        chunk = self.sock.recv(65536)
        if not chunk:
            raise ConnectionError("Marionette closed the connection")
        self.buffer += chunk

    def command(self, name, parameters):
        self.next_id += 1
        body = json.dumps([0, self.next_id, name, parameters]).encode()
        self.sock.sendall(str(len(body)).encode() + b":" + body)
        while True:
            answer = self.read_frame()
            if answer[0] == 1 and answer[1] == self.next_id:
                if answer[2]:
                    raise RuntimeError("%s: %s" % (name, answer[2]))
                return answer[3]

    def script(self, text):
        return self.command("WebDriver:ExecuteScript", {"script": text, "args": []})["value"]


def page_dom(client, url, condition):
    client.command("WebDriver:NewSession", {"capabilities": {}})
    client.command("WebDriver:Navigate", {"url": url})
    deadline = time.monotonic() + DONE_SECONDS
    done = False
    while not done and time.monotonic() < deadline:
        done = bool(client.script("return Boolean(%s);" % condition))
        if not done:
            time.sleep(0.05)
    dom = client.script("return document.documentElement.outerHTML;")
    client.command("WebDriver:DeleteSession", {})
    return dom, done


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: firefox_dom.py URL CONDITION")
    url, condition = sys.argv[1], sys.argv[2]
    profile = tempfile.mkdtemp(prefix="linkstat-firefox-")
    firefox = None
    try:
        port = free_port()
        write_profile(profile, port)
        firefox = subprocess.Popen(
            [FIREFOX, "--headless", "--marionette", "--no-remote", "--profile", profile],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            env=dict(os.environ, MOZ_HEADLESS="1", HOME=profile))
        client = Marionette(port, time.monotonic() + START_SECONDS)
        dom, done = page_dom(client, url, condition)
        sys.stdout.write(dom)
        return 0 if done else 2
    finally:
        if firefox is not None:
            firefox.kill()
            firefox.wait()
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
