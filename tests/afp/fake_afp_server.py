#!/usr/bin/python3
"""A FAKE AFP server, written for Quorivista's tests only. It is not a real AFP server and
must never serve anything but a test's own folders on loopback.

It speaks just enough of DSI (AFP over TCP) and AFP 3.1, as Apple's protocol documentation
describes them, for the client to be tested against something independent of it: DSIGetStatus,
DSIOpenSession, DSICommand, DSITickle, DSIAttention and DSICloseSession; the logins "No User
Authent", "Cleartxt Passwrd", "Randnum Exchange", "DHCAST128" and "DHX2" (with Debian's
python3-cryptography for CAST5 and DES); FPGetSrvrParms, FPOpenVol, FPCloseVol,
FPEnumerateExt2, FPGetFileDirParms, FPOpenFork, FPReadExt, FPCloseFork and FPLogout.

Usage: fake_afp_server.py --volume NAME=DIR [--volume ...] [--user U --password P]
       [--uams "DHX2,DHCAST128,No User Authent"] [--cleartext-only] [--bad-nonce]
       [--odd-names] [--big-file VOLUME/PATH:SIZE] [--tickle SECONDS] [--attention]
       [--read-delay SECONDS] [--log FILE]
It prints the port it listens on (127.0.0.1, a free port) as its first line.

Switches for the tests:
  --bad-nonce       DHX2 answers the client's nonce wrongly and DHCAST128 sends a wrong
                    signature: a client that checks them never sends the password.
  --cleartext-only  the server offers "Cleartxt Passwrd" only.
  --odd-names       names are sent decomposed (NFD), as a Mac's server sends them, and every
                    volume's top folder also lists names no path can hold ("a/b.mkv", a name
                    that is not UTF-8, "..").
  --big-file        a file that exists only in the server, of any size (beyond 4 GiB say);
                    its bytes are the big-endian 64-bit offset of every 8-byte block.
"""
import argparse
import hashlib
import os
import random
import socket
import socketserver
import struct
import sys
import threading
import time
import unicodedata

try:  # newer releases keep the old ciphers apart
    from cryptography.hazmat.decrepit.ciphers.algorithms import CAST5, TripleDES
except ImportError:
    from cryptography.hazmat.primitives.ciphers.algorithms import CAST5, TripleDES
from cryptography.hazmat.primitives.ciphers import Cipher, modes

# DSI
REQUEST, REPLY = 0, 1
CLOSE_SESSION, COMMAND, GET_STATUS, OPEN_SESSION, TICKLE, WRITE, ATTENTION = 1, 2, 3, 4, 5, 6, 8
# AFP results
NO_ERR = 0
ACCESS_DENIED = -5000
AUTH_CONTINUE = -5001
BAD_UAM = -5002
BAD_VERS = -5003
EOF_ERR = -5009
MISC_ERR = -5014
OBJECT_NOT_FOUND = -5018
PARAM_ERR = -5019
USER_NOT_AUTH = -5023
CALL_NOT_SUPPORTED = -5024
OBJECT_TYPE_ERR = -5025

AFP_EPOCH = 946684800
SERVER_IV, CLIENT_IV = b"CJalbert", b"LWallace"
CAST128_P = int("BA2873DFB06057D43F2024744CEEE75B", 16)
CAST128_G = 7
# The 1024-bit group of RFC 2409 (second Oakley group), generator 2.
DHX2_P = int(
    "FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74020BBEA63B139B22514A08798E3404DD"
    "EF9519B3CD3A431B302B0A6DF25F14374FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B0BFF5CB6F406B7ED"
    "EE386BFB5A899FA5AE9F24117C4B1FE649286651ECE65381FFFFFFFFFFFFFFFF", 16)
DHX2_G = 2
DHX2_LEN = 128
SIGNATURE = bytes(range(16, 32))

args = None
log_lock = threading.Lock()


def log(line):
    if args.log:
        with log_lock, open(args.log, "a") as f:
            f.write(line + "\n")


def cast5(key, iv, data, encrypt):
    c = Cipher(CAST5(key), modes.CBC(iv))
    op = c.encryptor() if encrypt else c.decryptor()
    return op.update(data) + op.finalize()


def des(key8, data):
    c = Cipher(TripleDES(key8), modes.ECB())  # one 8-byte key: plain DES
    op = c.encryptor()
    return op.update(data) + op.finalize()


def plus_one(b16):
    return ((int.from_bytes(b16, "big") + 1) % (1 << 128)).to_bytes(16, "big")


def pstring(b):
    return bytes([len(b)]) + b


def to_afp_date(t):
    return max(-(1 << 31) + 1, min((1 << 31) - 1, int(t) - AFP_EPOCH))


class Reader:
    def __init__(self, data):
        self.d, self.p = data, 0

    def take(self, n):
        if self.p + n > len(self.d):
            raise ValueError("short")
        b = self.d[self.p:self.p + n]
        self.p += n
        return b

    def u8(self):
        return self.take(1)[0]

    def u16(self):
        return struct.unpack(">H", self.take(2))[0]

    def u32(self):
        return struct.unpack(">I", self.take(4))[0]

    def u64(self):
        return struct.unpack(">Q", self.take(8))[0]

    def pstr(self):
        return self.take(self.u8())

    def even(self):
        if self.p % 2:
            self.p += 1


class Node:
    """A file or folder of a volume: on disk, or made up by the server."""

    def __init__(self, names, disk=None, size=0, is_dir=False, virtual=False, mtime=0):
        self.names, self.disk, self.size, self.is_dir, self.virtual, self.mtime = names, disk, size, is_dir, virtual, mtime


class Volume:
    def __init__(self, vid, name, root):
        self.vid, self.name, self.root = vid, name, root
        self.ids = {(): 2}
        self.next_id = 17
        self.big = {}  # names tuple -> size

    def node_id(self, names):
        if names not in self.ids:
            self.ids[names] = self.next_id
            self.next_id += 1
        return self.ids[names]

    def shown(self, disk_name):
        return unicodedata.normalize("NFD", disk_name).encode() if args.odd_names else disk_name.encode()

    def children(self, node):
        """(name as sent, Node) of a folder, in a stable order."""
        out = []
        if node.disk is not None:
            for n in sorted(os.listdir(node.disk)):
                p = os.path.join(node.disk, n)
                st = os.stat(p)
                is_dir = os.path.isdir(p)
                out.append((self.shown(n), Node(node.names + (self.shown(n),), p, 0 if is_dir else st.st_size, is_dir,
                                                  mtime=st.st_mtime)))
        for names, size in self.big.items():
            if names[:-1] == node.names:
                out.append((names[-1], Node(names, None, size, False, True, time.time())))
        if args.odd_names and node.names == ():
            for odd in (b"a/b.mkv", b"bad\xffname.mkv", b".."):
                out.append((odd, Node(node.names + (odd,), None, 0, False, True, time.time())))
        return out

    def lookup(self, names):
        node = Node((), self.root, 0, True, mtime=os.stat(self.root).st_mtime)
        for n in names:
            if not node.is_dir:
                return None
            match = [c for name, c in self.children(node) if name == n]
            if not match:
                # a folder that holds only made-up files
                if any(k[:len(node.names) + 1] == node.names + (n,) for k in self.big):
                    node = Node(node.names + (n,), None, 0, True, True, time.time())
                    continue
                return None
            node = match[0]
        return node


def big_bytes(offset, count):
    """The bytes of a made-up file: each 8-byte block holds its own offset, big-endian."""
    start = offset - offset % 8
    blocks = b"".join(struct.pack(">Q", o) for o in range(start, offset + count + 8, 8))
    return blocks[offset - start:offset - start + count]


def file_params(vol, node, name, bitmap, is_dir):
    fixed, tail = bytearray(), bytearray()
    sizes_file = [2, 4, 4, 4, 4, 32, 2, 2, 4, 4, 4, 8, 2, 6, 8, 16]
    sizes_dir = [2, 4, 4, 4, 4, 32, 2, 2, 4, 2, 4, 4, 4, 6, 0, 16]
    name_offsets = []
    for b in range(16):
        if not bitmap & (1 << b):
            continue
        if b == 0:
            fixed += struct.pack(">H", 0)
        elif b == 1:
            fixed += struct.pack(">I", vol.node_id(node.names[:-1]) if node.names else 1)
        elif b in (2, 3):
            fixed += struct.pack(">i", to_afp_date(node.mtime))
        elif b == 4:
            fixed += struct.pack(">I", 0x80000000)
        elif b == 5:
            fixed += bytes(32)
        elif b in (6, 7):
            name_offsets.append((len(fixed), "long"))
            fixed += b"\0\0"
        elif b == 8:
            fixed += struct.pack(">I", vol.node_id(node.names))
        elif b == 9:
            fixed += struct.pack(">H", len(vol.children(node))) if is_dir else struct.pack(">I", min(node.size, 0xFFFFFFFF))
        elif b == 10:
            fixed += struct.pack(">I", 0)
        elif b == 11:
            fixed += struct.pack(">I", 0) if is_dir else struct.pack(">Q", node.size)
        elif b == 12:
            fixed += struct.pack(">I", 0x07070707) if is_dir else struct.pack(">H", 0)
        elif b == 13:
            name_offsets.append((len(fixed), "utf8"))
            fixed += bytes(6)
        elif b == 14:
            if is_dir:
                raise KeyError
            fixed += bytes(8)
        elif b == 15:
            fixed += bytes(16)
    out = bytearray(fixed)
    for where, kind in name_offsets:
        off = len(out)
        struct.pack_into(">H", out, where, off)
        if kind == "long":
            out += pstring(name[:255])
        else:
            out += struct.pack(">IH", 0, len(name)) + name
    return bytes(out)


class Session(socketserver.BaseRequestHandler):
    def setup(self):
        self.wlock = threading.Lock()
        self.logged_in = False
        self.login_state = None
        self.forks = {}
        self.next_fork = 1
        self.server_id = 0
        self.open = True

    def send(self, flags, command, rid, code, data=b""):
        head = struct.pack(">BBHiII", flags, command, rid, code, len(data), 0)
        with self.wlock:
            self.request.sendall(head + data)

    def recv_exact(self, n):
        b = b""
        while len(b) < n:
            c = self.request.recv(n - len(b))
            if not c:
                raise ConnectionError
            b += c
        return b

    def tickler(self):
        while self.open:
            time.sleep(args.tickle)
            if not self.open:
                break
            try:
                self.server_id = (self.server_id + 1) % 65536
                self.send(REQUEST, TICKLE, self.server_id, 0)
            except OSError:
                break

    def handle(self):
        try:
            while True:
                flags, command, rid, code, length, _ = struct.unpack(">BBHiII", self.recv_exact(16))
                data = self.recv_exact(length) if length else b""
                if flags == REPLY:
                    continue  # the client's answer to an attention
                if command == GET_STATUS:
                    self.send(REPLY, GET_STATUS, rid, 0, self.status())
                elif command == OPEN_SESSION:
                    self.send(REPLY, OPEN_SESSION, rid, 0, bytes([0, 4]) + struct.pack(">I", 1 << 20))
                    if args.tickle:
                        threading.Thread(target=self.tickler, daemon=True).start()
                elif command == TICKLE:
                    pass
                elif command == CLOSE_SESSION:
                    break
                elif command == COMMAND:
                    try:
                        result, reply = self.afp(data)
                    except (ValueError, KeyError, struct.error, IndexError):
                        result, reply = PARAM_ERR, b""
                    self.send(REPLY, COMMAND, rid, result, reply)
                    if self.logged_in and args.attention and not getattr(self, "attention_sent", False):
                        self.attention_sent = True
                        self.server_id = (self.server_id + 1) % 65536
                        self.send(REQUEST, ATTENTION, self.server_id, 0, struct.pack(">H", 0x2000))
                else:
                    self.send(REPLY, command, rid, CALL_NOT_SUPPORTED)
        except (ConnectionError, OSError):
            pass
        finally:
            self.open = False

    def status(self):
        uams = args.uam_list
        versions = [b"AFP2.2", b"AFPX03", b"AFP3.1", b"AFP3.2"]
        name = pstring(b"Fake AFP")
        head_len = 10 + len(name)
        head_len += head_len % 2
        head_len += 4  # offsets of the signature and of the network addresses
        machine = pstring(b"Fake")
        vers = bytes([len(versions)]) + b"".join(pstring(v) for v in versions)
        uam = bytes([len(uams)]) + b"".join(pstring(u.encode()) for u in uams)
        machine_off = head_len
        vers_off = machine_off + len(machine)
        uam_off = vers_off + len(vers)
        sig_off = uam_off + len(uam)
        addr_off = sig_off + 16
        flags = 0x0010 | 0x0020
        out = struct.pack(">HHHHH", machine_off, vers_off, uam_off, 0, flags) + name
        if len(out) % 2:
            out += b"\0"
        out += struct.pack(">HH", sig_off, addr_off) + machine + vers + uam + SIGNATURE + b"\0"
        return out

    # AFP commands
    def afp(self, data):
        op = data[0]
        r = Reader(data)
        r.u8()
        if op == 18:
            return self.login(r)
        if op == 19:
            return self.login_cont(r)
        if not self.logged_in:
            return USER_NOT_AUTH, b""
        handler = {20: self.logout, 16: self.srvr_parms, 24: self.open_vol, 2: self.close_vol,
                   34: self.file_dir_parms, 68: self.enumerate, 26: self.open_fork, 60: self.read_ext,
                   4: self.close_fork}.get(op)
        if handler is None:
            return CALL_NOT_SUPPORTED, b""
        return handler(r)

    def login(self, r):
        version = r.pstr().decode("latin-1")
        uam = r.pstr().decode("latin-1")
        if version not in ("AFP3.1", "AFP3.2"):
            return BAD_VERS, b""
        if uam.lower() not in [u.lower() for u in args.uam_list]:
            return BAD_UAM, b""
        uam = uam.lower()
        log("login " + uam)
        if uam == "no user authent":
            self.logged_in = True
            log("ok guest")
            return NO_ERR, b""
        user = r.pstr().decode("utf-8", "replace")
        if uam == "cleartxt passwrd":
            r.even()
            pw = r.take(8)
            log("password-received")
            return self.finish(user, pw.rstrip(b"\0"), 8)
        if uam == "randnum exchange":
            challenge = os.urandom(8)
            self.login_state = ("randnum", user, challenge)
            return AUTH_CONTINUE, struct.pack(">H", 1) + challenge
        if uam == "dhcast128":
            r.even()
            ma = int.from_bytes(r.take(16), "big")
            rb = random.getrandbits(128)
            mb = pow(CAST128_G, rb, CAST128_P)
            key = pow(ma, rb, CAST128_P).to_bytes(16, "big")
            nonce = os.urandom(16)
            sig = os.urandom(16) if args.bad_nonce else bytes(16)
            self.login_state = ("dhcast128", user, key, nonce)
            return AUTH_CONTINUE, struct.pack(">H", 7) + mb.to_bytes(16, "big") + cast5(key, SERVER_IV, nonce + sig, True)
        if uam == "dhx2":
            rb = random.getrandbits(512)
            mb = pow(DHX2_G, rb, DHX2_P)
            self.login_state = ("dhx2-1", user, rb)
            return AUTH_CONTINUE, (struct.pack(">HIH", 9, DHX2_G, DHX2_LEN) + DHX2_P.to_bytes(DHX2_LEN, "big") +
                                   mb.to_bytes(DHX2_LEN, "big"))
        return BAD_UAM, b""

    def login_cont(self, r):
        r.u8()
        rid = r.u16()
        state, self.login_state = self.login_state, None
        if state is None:
            return PARAM_ERR, b""
        kind, user = state[0], state[1]
        if kind == "randnum" and rid == 1:
            answer = r.take(8)
            log("password-received")
            ok = len(args.password.encode()) <= 8 and \
                answer == des(args.password.encode().ljust(8, b"\0"), state[2])
            return self.finish(user, args.password.encode() if ok else None, 8)
        if kind == "dhcast128" and rid == 7:
            key, nonce = state[2], state[3]
            plain = cast5(key, CLIENT_IV, r.take(80), False)
            log("password-received")
            if plain[:16] != plus_one(nonce):
                return USER_NOT_AUTH, b""
            return self.finish(user, plain[16:].rstrip(b"\0"), 64)
        if kind == "dhx2-1" and rid == 9:
            rb = state[2]
            ma = int.from_bytes(r.take(DHX2_LEN), "big")
            key = hashlib.md5(pow(ma, rb, DHX2_P).to_bytes(DHX2_LEN, "big")).digest()
            client_nonce = cast5(key, CLIENT_IV, r.take(16), False)
            server_nonce = os.urandom(16)
            answer = plus_one(client_nonce)
            if args.bad_nonce:
                answer = plus_one(answer)
            self.login_state = ("dhx2-2", user, key, server_nonce)
            return AUTH_CONTINUE, struct.pack(">H", 10) + cast5(key, SERVER_IV, answer + server_nonce, True)
        if kind == "dhx2-2" and rid == 10:
            key, server_nonce = state[2], state[3]
            plain = cast5(key, CLIENT_IV, r.take(272), False)
            log("password-received")
            if plain[:16] != plus_one(server_nonce):
                return USER_NOT_AUTH, b""
            return self.finish(user, plain[16:].rstrip(b"\0"), 256)
        return PARAM_ERR, b""

    def finish(self, user, password, limit):
        if user == args.user and password is not None and password == args.password.encode()[:limit]:
            self.logged_in = True
            log("ok " + user)
            return NO_ERR, b""
        log("refused " + user)
        return USER_NOT_AUTH, b""

    def logout(self, r):
        self.logged_in = False
        log("logout")
        return NO_ERR, b""

    def srvr_parms(self, r):
        out = struct.pack(">IB", to_afp_date(time.time()), len(volumes))
        for v in volumes:
            out += b"\0" + pstring(v.name.encode())
        return NO_ERR, out

    def volume(self, vid):
        for v in volumes:
            if v.vid == vid:
                return v
        raise KeyError

    def open_vol(self, r):
        r.u8()
        bitmap = r.u16()
        name = r.pstr()
        for v in volumes:
            if v.name.encode() == name:
                out = bytearray()
                for b in range(12):
                    if not bitmap & (1 << b):
                        continue
                    out += {0: struct.pack(">H", 0x40), 1: struct.pack(">H", 2), 2: bytes(4), 3: bytes(4), 4: bytes(4),
                            5: struct.pack(">H", v.vid), 6: bytes(4), 7: bytes(4), 8: b"\0\0", 9: bytes(8),
                            10: bytes(8), 11: struct.pack(">I", 4096)}[b]
                return NO_ERR, struct.pack(">H", bitmap) + bytes(out)
        return OBJECT_NOT_FOUND, b""

    def close_vol(self, r):
        return NO_ERR, b""

    def path(self, r):
        kind = r.u8()
        if kind == 3:
            r.u32()
            raw = r.take(r.u16())
        else:
            raw = r.pstr()
        return tuple(p for p in raw.split(b"\0") if p)

    def locate(self, r):
        r.u8()
        vol = self.volume(r.u16())
        directory = r.u32()
        return vol, directory

    def file_dir_parms(self, r):
        vol, directory = self.locate(r)
        fbitmap, dbitmap = r.u16(), r.u16()
        names = self.path(r)
        if directory != 2:
            return OBJECT_NOT_FOUND, b""
        node = vol.lookup(names)
        if node is None:
            return OBJECT_NOT_FOUND, b""
        name = names[-1] if names else vol.name.encode()
        params = file_params(vol, node, name, dbitmap if node.is_dir else fbitmap, node.is_dir)
        return NO_ERR, struct.pack(">HHBB", fbitmap, dbitmap, 0x80 if node.is_dir else 0, 0) + params

    def enumerate(self, r):
        vol, directory = self.locate(r)
        fbitmap, dbitmap = r.u16(), r.u16()
        count, start, max_reply = r.u16(), r.u32(), r.u32()
        names = self.path(r)
        node = vol.lookup(names) if directory == 2 else None
        if node is None:
            return OBJECT_NOT_FOUND, b""
        if not node.is_dir:
            return OBJECT_TYPE_ERR, b""
        kids = vol.children(node)
        if start < 1 or start > len(kids):
            return OBJECT_NOT_FOUND, b""
        out = bytearray()
        n = 0
        for name, child in kids[start - 1:start - 1 + count]:
            params = file_params(vol, child, name, dbitmap if child.is_dir else fbitmap, child.is_dir)
            entry = bytes([0x80 if child.is_dir else 0, 0]) + params
            if len(entry) % 2:
                entry += b"\0"
            entry = struct.pack(">H", len(entry) + 2) + entry
            if 6 + len(out) + len(entry) > max_reply:
                break
            out += entry
            n += 1
        return NO_ERR, struct.pack(">HHH", fbitmap, dbitmap, n) + bytes(out)

    def open_fork(self, r):
        vol, directory = self.locate(r)
        bitmap, access = r.u16(), r.u16()
        names = self.path(r)
        node = vol.lookup(names) if directory == 2 else None
        if node is None or (node.virtual and names not in vol.big):
            return OBJECT_NOT_FOUND, b""
        if node.is_dir:
            return OBJECT_TYPE_ERR, b""
        ref = self.next_fork
        self.next_fork += 1
        self.forks[ref] = (node, open(node.disk, "rb") if node.disk else None)
        log("open " + b"/".join(names).decode("utf-8", "replace"))
        return NO_ERR, struct.pack(">HH", bitmap, ref) + file_params(vol, node, names[-1], bitmap, False)

    def read_ext(self, r):
        r.u8()
        ref = r.u16()
        offset, count = r.u64(), r.u64()
        if ref not in self.forks:
            return PARAM_ERR, b""
        if args.read_delay:
            time.sleep(args.read_delay)
        node, f = self.forks[ref]
        count = min(count, 1 << 20)
        if offset >= node.size:
            return EOF_ERR, b""
        n = min(count, node.size - offset)
        if f:
            f.seek(offset)
            data = f.read(n)
        else:
            data = big_bytes(offset, n)
        return (EOF_ERR if offset + len(data) >= node.size and len(data) < count else NO_ERR), data

    def close_fork(self, r):
        r.u8()
        entry = self.forks.pop(r.u16(), None)
        if entry and entry[1]:
            entry[1].close()
        return NO_ERR, b""


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    global args, volumes
    p = argparse.ArgumentParser()
    p.add_argument("--volume", action="append", default=[])
    p.add_argument("--user", default="alice")
    p.add_argument("--password", default="secret")
    p.add_argument("--uams", default="DHX2,DHCAST128,No User Authent")
    p.add_argument("--cleartext-only", action="store_true")
    p.add_argument("--bad-nonce", action="store_true")
    p.add_argument("--odd-names", action="store_true")
    p.add_argument("--big-file", action="append", default=[])
    p.add_argument("--tickle", type=float, default=0)
    p.add_argument("--attention", action="store_true")
    p.add_argument("--read-delay", type=float, default=0)
    p.add_argument("--log")
    args = p.parse_args()
    args.uam_list = ["Cleartxt Passwrd"] if args.cleartext_only else [u for u in args.uams.split(",") if u]
    volumes = []
    for i, volume in enumerate(args.volume):
        name, _, root = volume.partition("=")
        volumes.append(Volume(i + 1, name, root))
    for big in args.big_file:
        path, _, size = big.rpartition(":")
        parts = path.split("/")
        for v in volumes:
            if v.name == parts[0]:
                v.big[tuple(x.encode() for x in parts[1:])] = int(size)
    server = Server(("127.0.0.1", 0), Session)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
