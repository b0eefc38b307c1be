#!/usr/bin/env python3
"""Two service instances on one throw-away PostgreSQL, behind nginx with the configuration in
server/deploy and a self-signed certificate, all on loopback. Reports are sent through the front
from many client addresses at once; afterwards every acknowledged report must be counted exactly
once, both instances must have taken some, the per-address rate limit must have refused some, and
GET /statistics must come gzipped, cached and revalidatable through the front.

  front_test.py --stats BIN --site server/deploy/titlequiz-stats.conf --catalogue FILE --pg-info FILE

Exits 77 (skipped) when nginx, openssl or the PostgreSQL cluster is not to be had."""

import argparse
import collections
import gzip
import http.client
import json
import os
import re
import shutil
import socket
import ssl
import subprocess
import sys
import tempfile
import threading
import time

SKIP = 77
CLIENTS = 16
REPORTS_PER_CLIENT = 150


def skip(why):
    print(f"front: skipped: {why}")
    sys.exit(SKIP)


def fail(why, logs=()):
    print(f"front: FAILED: {why}")
    for path in logs:
        if os.path.exists(path):
            with open(path, errors="replace") as f:
                tail = f.read()[-3000:]
            print(f"--- {path}\n{tail}")
    sys.exit(1)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_listening(port, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=0.5):
                return True
        except OSError:
            time.sleep(0.05)
    return False


def read_info(path):
    info = {}
    with open(path) as f:
        for line in f:
            key, _, value = line.rstrip("\n").partition("=")
            info[key] = value
    return info


def get(port, path, headers=None, tls=None):
    if tls:
        c = http.client.HTTPSConnection("127.0.0.1", port, context=tls, timeout=10)
    else:
        c = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
    try:
        c.request("GET", path, headers=headers or {})
        r = c.getresponse()
        return r.status, {k.lower(): v for k, v in r.getheaders()}, r.read()
    finally:
        c.close()


def counts_from(body):
    return {item["id"]: (item["first_try"], item["second_try"], item["third_try"])
            for item in json.loads(body)["Items"]}


class Load:
    """Clients that report as fast as they can over one kept-alive TLS connection each."""

    def __init__(self, port, tls, titles):
        self.port, self.tls, self.titles = port, tls, titles
        self.lock = threading.Lock()
        self.acknowledged = collections.Counter()  # (id, column) -> reports answered 200
        self.statuses = collections.Counter()
        self.errors = []
        self.latencies = []

    def client(self, n):
        source = f"127.0.9.{n + 1}"
        conn = None
        for i in range(REPORTS_PER_CLIENT):
            title = (n * 7 + i) % self.titles
            tries = 1 + i % 3
            body = f"id={title}&tries={tries}"
            if conn is None:
                conn = http.client.HTTPSConnection("127.0.0.1", self.port, context=self.tls, timeout=10,
                                                   source_address=(source, 0))
            started = time.monotonic()
            try:
                conn.request("POST", "/answer", body=body,
                             headers={"Content-Type": "application/x-www-form-urlencoded"})
                r = conn.getresponse()
                r.read()
            except (OSError, http.client.HTTPException) as e:
                # Not acknowledged, so it may or may not be stored: a player's client retries.
                with self.lock:
                    self.errors.append(f"{source}: {e!r}")
                conn.close()
                conn = None
                continue
            took = time.monotonic() - started
            with self.lock:
                self.statuses[r.status] += 1
                if r.status == 200:
                    self.acknowledged[(title, tries - 1)] += 1
                    self.latencies.append(took)
            if r.getheader("Connection", "").lower() == "close":
                conn.close()
                conn = None
        if conn:
            conn.close()

    def run(self):
        threads = [threading.Thread(target=self.client, args=(n,)) for n in range(CLIENTS)]
        started = time.monotonic()
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        return time.monotonic() - started


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--stats", required=True)
    ap.add_argument("--site", required=True)
    ap.add_argument("--catalogue", required=True)
    ap.add_argument("--pg-info", required=True)
    args = ap.parse_args()

    nginx = shutil.which("nginx") or ("/usr/sbin/nginx" if os.access("/usr/sbin/nginx", os.X_OK) else None)
    if not nginx:
        skip("no nginx (Debian package nginx)")
    if not shutil.which("openssl"):
        skip("no openssl")
    if not os.path.exists(args.pg_info):
        skip(f"no {args.pg_info}: the PostgreSQL fixture did not run")
    info = read_info(args.pg_info)
    if "unavailable" in info:
        skip(f"PostgreSQL: {info['unavailable']}")
    psql = shutil.which("psql")
    if not psql:
        skip("no psql")
    with open(args.catalogue) as f:
        titles = len(json.load(f)["Titles"])

    work = tempfile.mkdtemp(prefix="tq-front.")
    os.chmod(work, 0o755)
    procs = []
    database = f"tq_front_{os.getpid()}"
    base = info["conninfo"]
    try:
        r = subprocess.run([psql, base, "-q", "-c", f"CREATE DATABASE {database}"], capture_output=True, text=True)
        if r.returncode != 0:
            fail(f"creating the database: {r.stderr.strip()}")
        store = f"postgres:{base} dbname={database}"

        cert, key = os.path.join(work, "front.pem"), os.path.join(work, "front.key")
        r = subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                            "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                            "-keyout", key, "-out", cert], capture_output=True, text=True)
        if r.returncode != 0:
            fail(f"openssl: {r.stderr.strip()}")

        # The two instances, each allowing nginx's kept-alive connections from one address.
        instance_ports = [free_port(), free_port()]
        instance_logs = []
        for n, port in enumerate(instance_ports):
            log = os.path.join(work, f"instance{n + 1}.log")
            instance_logs.append(log)
            procs.append(subprocess.Popen(
                [args.stats, "serve", "--port", str(port), "--store", store, "--catalogue", args.catalogue,
                 "--max-per-address", "512", "--log-level", "warn"],
                stdout=open(log, "w"), stderr=subprocess.STDOUT))
        for port in instance_ports:
            if not wait_listening(port, 20):
                fail(f"an instance did not start on {port}", instance_logs)

        # The deployment's own site file, moved to loopback ports and this directory.
        http_port, https_port = free_port(), free_port()
        with open(args.site) as f:
            site = f.read()
        replacements = [
            (r"server 127\.0\.0\.1:8081", f"server 127.0.0.1:{instance_ports[0]}"),
            (r"server 127\.0\.0\.1:8082", f"server 127.0.0.1:{instance_ports[1]}"),
            (r"listen 80;", f"listen 127.0.0.1:{http_port};"),
            (r"listen 443 ssl http2;", f"listen 127.0.0.1:{https_port} ssl http2;"),
            (r"/etc/ssl/certs/titlequiz-stats\.pem", cert),
            (r"/etc/ssl/private/titlequiz-stats\.key", key),
            (r"/var/cache/nginx/titlequiz-stats", os.path.join(work, "cache")),
        ]
        for pattern, value in replacements:
            site, n = re.subn(pattern, value, site)
            if n == 0:
                fail(f"the site file no longer has {pattern!r}")
        site = re.sub(r"^\s*listen \[::\]:\d+.*\n", "", site, flags=re.M)
        with open(os.path.join(work, "site.conf"), "w") as f:
            f.write(site)
        user = "user root root;\n" if os.geteuid() == 0 else ""
        with open(os.path.join(work, "nginx.conf"), "w") as f:
            f.write(f"""{user}worker_processes 2;
pid {work}/nginx.pid;
error_log {work}/error.log warn;
events {{ worker_connections 1024; }}
http {{
    log_format front '$remote_addr $request_method $uri $status $upstream_addr $upstream_cache_status';
    access_log {work}/access.log front;
    client_body_temp_path {work}/body;
    proxy_temp_path {work}/proxy;
    fastcgi_temp_path {work}/fastcgi;
    uwsgi_temp_path {work}/uwsgi;
    scgi_temp_path {work}/scgi;
    include {work}/site.conf;
}}
""")
        nginx_cmd = [nginx, "-p", work, "-c", os.path.join(work, "nginx.conf"), "-e", os.path.join(work, "error.log")]
        r = subprocess.run(nginx_cmd + ["-t"], capture_output=True, text=True)
        if r.returncode != 0:
            fail(f"nginx -t: {r.stderr.strip()}")
        procs.append(subprocess.Popen(nginx_cmd + ["-g", "daemon off;"], stdout=subprocess.DEVNULL,
                                      stderr=open(os.path.join(work, "nginx.out"), "w")))
        logs = instance_logs + [os.path.join(work, "error.log"), os.path.join(work, "nginx.out")]
        if not wait_listening(https_port, 20):
            fail("nginx did not start", logs)

        tls = ssl.create_default_context(cafile=cert)

        load = Load(https_port, tls, titles)
        seconds = load.run()
        acknowledged = sum(load.acknowledged.values())
        lat = sorted(load.latencies)
        if lat:
            p50, p99 = lat[len(lat) // 2] * 1000, lat[int(len(lat) * 0.99)] * 1000
            print(f"front: {acknowledged} reports acknowledged in {seconds:.2f} s through TLS "
                  f"({dict(load.statuses)}), p50 {p50:.1f} ms, p99 {p99:.1f} ms")
        if load.errors:
            print(f"front: {len(load.errors)} transport errors, first: {load.errors[0]}")
        unexpected = {s: n for s, n in load.statuses.items() if s not in (200, 429)}
        if unexpected:
            fail(f"answers other than 200 and 429: {unexpected}", logs)
        if acknowledged < CLIENTS * 20:
            fail(f"only {acknowledged} reports acknowledged", logs)
        if load.statuses[429] == 0:
            fail("no client address met the rate limit", logs)

        # Both instances took reports.
        upstreams = collections.Counter()
        with open(os.path.join(work, "access.log")) as f:
            for line in f:
                fields = line.split()
                if len(fields) >= 5 and fields[2] == "/answer" and fields[3] == "200":
                    upstreams[fields[4]] += 1
        for port in instance_ports:
            if upstreams[f"127.0.0.1:{port}"] == 0:
                fail(f"the instance on {port} took no report: {dict(upstreams)}", logs)
        print(f"front: reports per instance {dict(upstreams)}")

        # Every acknowledged report counted once, whichever instance is asked. The instances
        # rebuild their snapshot at most once a second.
        time.sleep(1.3)
        expected = {i: tuple(load.acknowledged[(i, col)] for col in range(3)) for i in range(titles)}
        for port in instance_ports:
            status, _, body = get(port, "/statistics")
            if status != 200:
                fail(f"GET /statistics from {port}: {status}", logs)
            seen = counts_from(body)
            if seen != expected:
                fail(f"instance {port} counts {seen}, acknowledged {expected}", logs)

        # Downloads through the front: gzipped, cached for the second, revalidated by ETag.
        # nginx keeps a copy's age in whole seconds, so a copy stored late in a second can be
        # stale at once: a few tries find one served from the cache (or revalidated by ETag).
        downloads = [get(https_port, "/statistics", {"Accept-Encoding": "gzip"}, tls) for _ in range(4)]
        for status, headers, body in downloads:
            if status != 200 or headers.get("content-encoding") != "gzip":
                fail(f"GET /statistics through the front: {status} {headers}", logs)
            if counts_from(gzip.decompress(body)) != expected:
                fail("GET /statistics through the front differs from the store", logs)
            if "etag" not in headers or "max-age=1" not in headers.get("cache-control", ""):
                fail(f"no ETag or Cache-Control for the snapshot second: {headers}", logs)
        cached = [h.get("x-cache-status") for _, h, _ in downloads]
        if not any(c in ("HIT", "REVALIDATED") for c in cached[1:]):
            fail(f"no download after the first came from the cache: {cached}", logs)
        status, headers, body = get(https_port, "/statistics", {}, tls)
        if status != 200 or "content-encoding" in headers or counts_from(body) != expected:
            fail(f"a client without gzip got {status} {headers}", logs)

        # What the front itself refuses.
        for path, method, want in (("/statistics", "POST", 403), ("/answer", "GET", 403), ("/other", "GET", 404)):
            c = http.client.HTTPSConnection("127.0.0.1", https_port, context=tls, timeout=10,
                                            source_address=("127.0.10.1", 0))
            c.request(method, path, body="" if method == "POST" else None)
            got = c.getresponse().status
            c.close()
            if got != want:
                fail(f"{method} {path} through the front: {got}, expected {want}", logs)
        status, headers, _ = get(http_port, "/statistics")
        if status != 301 or not headers.get("location", "").startswith("https://"):
            fail(f"plain HTTP is not sent to HTTPS: {status} {headers}", logs)
        print("front: passed")
    finally:
        for p in reversed(procs):
            p.terminate()
        for p in reversed(procs):
            try:
                p.wait(20)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
        subprocess.run([psql, base, "-q", "-c", f"DROP DATABASE IF EXISTS {database} WITH (FORCE)"],
                       capture_output=True)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
