#!/usr/bin/env python3
"""A table behind a TLS reverse proxy on loopback: Debian's nginx (laid out by scripts/ensure-nginx.sh, started
here with a configuration of the test's own and a certificate openssl makes) passes `/` and `/table` to
`quindora --serve --trusted-proxy 127.0.0.1 --public-url ...`. A client from 127.0.0.9 opens the page and
takes a seat over wss://, and the table logs it under its own address, not the proxy's; the printed link
is the public one. Every wait is bounded.

Usage: web_proxy.py PATH/TO/quindora PATH/TO/nginx"""
import base64
import os
import re
import socket
import ssl
import struct
import subprocess
import sys
import tempfile
import time

GAME, NGINX = sys.argv[1], sys.argv[2]
CLIENT = "127.0.0.9"
failures = []


def fail(text):
    failures.append(text)
    print("FAIL:", text)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


NGINX_CONF = """daemon off;
master_process off;
worker_processes 1;
pid {tmp}/nginx.pid;
error_log {tmp}/error.log notice;
events {{ worker_connections 64; }}
http {{
    access_log off;
    client_body_temp_path {tmp}/body;
    proxy_temp_path {tmp}/proxy;
    fastcgi_temp_path {tmp}/fastcgi;
    uwsgi_temp_path {tmp}/uwsgi;
    scgi_temp_path {tmp}/scgi;
    map $http_upgrade $connection_upgrade {{ default upgrade; '' close; }}
    server {{
        listen 127.0.0.1:{port} ssl;
        ssl_certificate {tmp}/cert.pem;
        ssl_certificate_key {tmp}/key.pem;
        location / {{
            proxy_pass http://127.0.0.1:{web};
            proxy_http_version 1.1;
            proxy_set_header Upgrade $http_upgrade;
            proxy_set_header Connection $connection_upgrade;
            proxy_set_header X-Forwarded-For $proxy_add_x_forwarded_for;
        }}
    }}
}}
"""


def tls_connect(port):
    context = ssl.create_default_context(cafile=os.path.join(TMP, "cert.pem"))
    raw = socket.create_connection(("127.0.0.1", port), timeout=5, source_address=(CLIENT, 0))
    return context.wrap_socket(raw, server_hostname="localhost")


def read_head(conn):
    data = b""
    while b"\r\n\r\n" not in data and len(data) < 65536:
        chunk = conn.recv(4096)
        if not chunk:
            break
        data += chunk
    head, _, rest = data.partition(b"\r\n\r\n")
    return head.decode("latin-1"), rest


def hello(code, name):
    def text(s):
        return bytes([len(s)]) + s.encode()
    return bytes([0x01]) + struct.pack(">H", 2) + text(code) + text(name) + bytes([255]) + bytes(16)


def send_frame(conn, payload, opcode=0x2):
    mask = os.urandom(4)
    head = bytes([0x80 | opcode])
    head += bytes([0x80 | len(payload)]) if len(payload) < 126 else bytes([0x80 | 126]) + struct.pack(">H", len(payload))
    conn.sendall(head + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(payload)))


def read_frame(conn, buffered):
    data = buffered
    def need(n):
        nonlocal data
        while len(data) < n:
            chunk = conn.recv(4096)
            if not chunk:
                raise EOFError
            data += chunk
    need(2)
    opcode, length = data[0] & 0x0F, data[1] & 0x7F
    at = 2
    if length == 126:
        need(4)
        length, at = struct.unpack(">H", data[2:4])[0], 4
    need(at + length)
    return opcode, data[at:at + length], data[at + length:]


def run():
    port = free_port()
    web = free_port()
    public = f"https://localhost:{port}/"
    server = subprocess.Popen([GAME, "--serve", "--port", "0", "--web-port", str(web), "--trusted-proxy", "127.0.0.1",
                               "--public-url", public, "--code", "PROXY1"],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    nginx = None
    try:
        server.stdout.readline()
        link = server.stdout.readline().strip()
        if link != f"quindora: browser link: {public}?code=PROXY1":
            fail(f"the link line: {link!r}")
        with open(os.path.join(TMP, "nginx.conf"), "w") as f:
            f.write(NGINX_CONF.format(tmp=TMP, port=port, web=web))
        nginx = subprocess.Popen([NGINX, "-p", TMP, "-c", os.path.join(TMP, "nginx.conf"), "-e",
                                  os.path.join(TMP, "error.log")], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        for _ in range(100):
            try:
                socket.create_connection(("127.0.0.1", port), timeout=1).close()
                break
            except OSError:
                time.sleep(0.05)
        # The page through the proxy.
        with tls_connect(port) as conn:
            conn.sendall(b"GET /?code=PROXY1 HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n")
            head, _ = read_head(conn)
            if not head.startswith("HTTP/1.1 200"):
                fail(f"the page through the proxy: {head.splitlines()[:1]}")
        # A seat over wss://.
        with tls_connect(port) as conn:
            key = base64.b64encode(os.urandom(16)).decode()
            conn.sendall((f"GET /table HTTP/1.1\r\nHost: localhost:{port}\r\nUpgrade: websocket\r\n"
                          f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n"
                          f"Origin: {public[:-1]}\r\n\r\n").encode())
            head, rest = read_head(conn)
            if not head.startswith("HTTP/1.1 101"):
                fail(f"the upgrade through the proxy: {head.splitlines()[:1]}")
                return
            send_frame(conn, hello("proxy1", "Ann"))
            opcode, payload, rest = read_frame(conn, rest)
            if opcode != 0x2 or not payload or payload[0] != 0x81:
                fail(f"no WELCOME over wss://: opcode {opcode}, {payload[:4].hex()}")
        server.terminate()
        _, err = server.communicate(timeout=15)
        if f"a browser at {CLIENT} by way of the proxy at 127.0.0.1" not in err:
            fail(f"the server did not log the browser's own address: {err!r}")
    finally:
        for p in (server, nginx):
            if p is not None and p.poll() is None:
                p.kill()
                p.wait(timeout=10)
    print("a seat over wss:// through nginx, logged under the browser's own address")


if not os.access(NGINX, os.X_OK):
    # In CI the scripts lay nginx out: missing, it fails rather than skips.
    print(f"{'FAIL' if os.environ.get('CI') else 'skipped'}: no {NGINX} (scripts/ensure-deps.sh --test lays it out)")
    sys.exit(1 if os.environ.get("CI") else 77)
with tempfile.TemporaryDirectory() as TMP:
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", os.path.join(TMP, "key.pem"),
                    "-out", os.path.join(TMP, "cert.pem"), "-days", "2", "-subj", "/CN=localhost",
                    "-addext", "subjectAltName=DNS:localhost"], check=True, capture_output=True, timeout=60)
    run()
if failures:
    sys.exit(1)
print("ok")
