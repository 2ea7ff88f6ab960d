#!/usr/bin/env python3
"""A stand-in OAuth 2.0 authorization server on 127.0.0.1 for the tests (never another address).

  fake_oauth_server.py --key-file FILE [--user NAME] [--token-lifetime S] [--no-rotate]
                       [--pad-token N] [--client-id ID]

Prints its port on the first line of standard output, then serves until killed or until its
standard input closes (so a test that dies takes the server with it).

Endpoints (all JSON unless said):
  GET  /.well-known/oauth-authorization-server   RFC 8414 metadata
  GET  /authorize      approves at once: 302 to redirect_uri with code and state (a loopback
                       redirect_uri only; S256 code_challenge required)
  POST /token          authorization_code (PKCE checked), refresh_token (rotated unless
                       --no-rotate; the old one then stops working), device_code
  POST /device         RFC 8628 device authorization; GET /device/verify?user_code=X approves
  POST /register       RFC 7591: a new public client id
  POST /revoke         RFC 7009: revokes a refresh token
  POST /admin          form: token_lifetime=S, revoke_all=1, deny=1 (the next sign-in is refused)
  GET  /stats          counters of the requests, for the tests' assertions

Access tokens are HS256 JSON Web Tokens with sub = the user, signed with the key in --key-file
(raw bytes), so that a Dovecot with an oauth2 passdb in local validation mode checks them
without asking this server. --pad-token N adds a claim of N bytes (tokens as long as real ones).
"""

import argparse
import base64
import hashlib
import hmac
import json
import secrets
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


def b64url(data):
    return base64.urlsafe_b64encode(data).rstrip(b"=").decode()


class State:
    def __init__(self, args):
        with open(args.key_file, "rb") as f:
            self.key = f.read()
        self.user = args.user
        self.lifetime = args.token_lifetime
        self.rotate = not args.no_rotate
        self.pad = args.pad_token
        self.clients = {args.client_id}
        self.codes = {}  # code -> (client_id, redirect_uri, challenge, user)
        self.refresh = {}  # refresh token -> (client_id, user)
        self.devices = {}  # device_code -> dict
        self.deny_next = False
        self.stats = {}
        self.lock = threading.Lock()

    def count(self, name):
        self.stats[name] = self.stats.get(name, 0) + 1

    def access_token(self, user):
        header = {"alg": "HS256", "typ": "JWT"}
        now = int(time.time())
        claims = {"sub": user, "iat": now, "exp": now + self.lifetime, "iss": "skywren-test"}
        if self.pad:
            claims["pad"] = "x" * self.pad
        signing = b64url(json.dumps(header).encode()) + "." + b64url(json.dumps(claims).encode())
        signature = hmac.new(self.key, signing.encode(), hashlib.sha256).digest()
        return signing + "." + b64url(signature)

    def tokens(self, client_id, user):
        refresh = secrets.token_urlsafe(24)
        self.refresh[refresh] = (client_id, user)
        return {"access_token": self.access_token(user), "token_type": "Bearer", "expires_in": self.lifetime,
                "refresh_token": refresh, "scope": "pop"}


def is_loopback_redirect(uri):
    parsed = urllib.parse.urlsplit(uri)
    return parsed.scheme == "http" and parsed.hostname in ("127.0.0.1", "localhost", "::1")


class Handler(BaseHTTPRequestHandler):
    server_version = "FakeOAuth/1"

    def log_message(self, *args):
        pass

    # -- replies
    def send_json(self, status, body):
        data = json.dumps(body).encode()
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        self.wfile.write(data)

    def error(self, code, description="", status=400):
        self.send_json(status, {"error": code, "error_description": description})

    def base(self):
        return f"http://127.0.0.1:{self.server.server_address[1]}"

    def form(self):
        length = int(self.headers.get("Content-Length") or 0)
        raw = self.rfile.read(length) if length else b""
        self.raw_body = raw
        if self.headers.get("Content-Type", "").startswith("application/json"):
            return json.loads(raw or b"{}")
        return {k: v[0] for k, v in urllib.parse.parse_qs(raw.decode(), keep_blank_values=True).items()}

    # -- GET
    def do_GET(self):
        st = self.server.state
        url = urllib.parse.urlsplit(self.path)
        query = {k: v[0] for k, v in urllib.parse.parse_qs(url.query, keep_blank_values=True).items()}
        with st.lock:
            st.count("GET " + url.path)
            if url.path == "/.well-known/oauth-authorization-server":
                base = self.base()
                return self.send_json(200, {
                    "issuer": base, "authorization_endpoint": base + "/authorize", "token_endpoint": base + "/token",
                    "device_authorization_endpoint": base + "/device", "registration_endpoint": base + "/register",
                    "revocation_endpoint": base + "/revoke", "code_challenge_methods_supported": ["S256"],
                    "grant_types_supported": ["authorization_code", "refresh_token",
                                              "urn:ietf:params:oauth:grant-type:device_code"]})
            if url.path == "/authorize":
                return self.authorize(st, query)
            if url.path == "/device/verify":
                for device in st.devices.values():
                    if device["user_code"] == query.get("user_code"):
                        device["approved"] = True
                        return self.send_json(200, {"approved": True})
                return self.error("invalid_request", "unknown user code", 404)
            if url.path == "/stats":
                return self.send_json(200, st.stats)
        self.error("not_found", "", 404)

    def authorize(self, st, q):
        redirect = q.get("redirect_uri", "")
        if q.get("client_id") not in st.clients:
            return self.error("invalid_client", "unknown client")
        if not is_loopback_redirect(redirect):
            return self.error("invalid_request", "redirect_uri must be a loopback address")
        if q.get("response_type") != "code" or q.get("code_challenge_method") != "S256" or not q.get("code_challenge"):
            return self.error("invalid_request", "response_type code with an S256 code_challenge required")
        params = {"state": q.get("state", "")}
        if st.deny_next:
            st.deny_next = False
            params["error"] = "access_denied"
            params["error_description"] = "The user said no"
        else:
            code = secrets.token_urlsafe(16)
            st.codes[code] = (q["client_id"], redirect, q["code_challenge"], q.get("login_hint") or st.user)
            params["code"] = code
        self.send_response(302)
        self.send_header("Location", redirect + ("&" if "?" in redirect else "?") + urllib.parse.urlencode(params))
        self.send_header("Content-Length", "0")
        self.end_headers()

    # -- POST
    def do_POST(self):
        st = self.server.state
        path = urllib.parse.urlsplit(self.path).path
        try:
            f = self.form()
        except ValueError:
            return self.error("invalid_request", "unreadable body")
        with st.lock:
            st.count("POST " + path)
            if path == "/token":
                return self.token(st, f)
            if path == "/device":
                if f.get("client_id") not in st.clients:
                    return self.error("invalid_client", "unknown client")
                code = secrets.token_urlsafe(16)
                user_code = secrets.token_hex(3).upper()
                st.devices[code] = {"client_id": f["client_id"], "user_code": user_code, "approved": False,
                                    "expires": time.time() + 60}
                return self.send_json(200, {"device_code": code, "user_code": user_code,
                                            "verification_uri": self.base() + "/device/verify",
                                            "expires_in": 60, "interval": 1})
            if path == "/register":
                if "none" != f.get("token_endpoint_auth_method", "none") or not f.get("redirect_uris"):
                    return self.error("invalid_client_metadata", "a public client with redirect_uris")
                client = "dyn-" + secrets.token_hex(8)
                st.clients.add(client)
                return self.send_json(201, {"client_id": client, "token_endpoint_auth_method": "none"})
            if path == "/revoke":
                st.refresh.pop(f.get("token", ""), None)
                return self.send_json(200, {})
            if path == "/admin":
                if "token_lifetime" in f:
                    st.lifetime = int(f["token_lifetime"])
                if f.get("revoke_all"):
                    st.refresh.clear()
                if f.get("deny"):
                    st.deny_next = True
                return self.send_json(200, {})
        self.error("not_found", "", 404)

    def token(self, st, f):
        grant = f.get("grant_type")
        client = f.get("client_id")
        if client not in st.clients:
            return self.error("invalid_client", "unknown client", 401)
        if grant == "authorization_code":
            entry = st.codes.pop(f.get("code", ""), None)  # single use
            if not entry or entry[0] != client or entry[1] != f.get("redirect_uri"):
                return self.error("invalid_grant", "unknown or used code, or another redirect_uri")
            verifier = f.get("code_verifier", "")
            if b64url(hashlib.sha256(verifier.encode()).digest()) != entry[2]:
                st.count("pkce mismatch")
                return self.error("invalid_grant", "PKCE verification failed")
            return self.send_json(200, st.tokens(client, entry[3]))
        if grant == "refresh_token":
            token = f.get("refresh_token", "")
            entry = st.refresh.get(token)
            if not entry or entry[0] != client:
                return self.error("invalid_grant", "refresh token revoked or unknown")
            if st.rotate:
                del st.refresh[token]
                return self.send_json(200, st.tokens(client, entry[1]))
            answer = st.tokens(client, entry[1])
            del st.refresh[answer["refresh_token"]]
            del answer["refresh_token"]
            return self.send_json(200, answer)
        if grant == "urn:ietf:params:oauth:grant-type:device_code":
            device = st.devices.get(f.get("device_code", ""))
            if not device or device["client_id"] != client:
                return self.error("invalid_grant", "unknown device code")
            if time.time() > device["expires"]:
                return self.error("expired_token", "the code ran out")
            if not device["approved"]:
                return self.error("authorization_pending", "")
            del st.devices[f["device_code"]]
            return self.send_json(200, st.tokens(client, st.user))
        return self.error("unsupported_grant_type", str(grant))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--key-file", required=True)
    parser.add_argument("--user", default="demo")
    parser.add_argument("--token-lifetime", type=int, default=3600)
    parser.add_argument("--no-rotate", action="store_true")
    parser.add_argument("--pad-token", type=int, default=0)
    parser.add_argument("--client-id", default="skywren-test")
    args = parser.parse_args()
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.state = State(args)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print(server.server_address[1], flush=True)
    # Serve until standard input closes: the test that started us has ended.
    try:
        while sys.stdin.read(1):
            pass
    except KeyboardInterrupt:
        pass
    server.shutdown()


if __name__ == "__main__":
    main()
