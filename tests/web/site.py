"""A small web site for the browser's tests: pages linking streams, shares and media files, media
served with their types, downloads named by every form of Content-Disposition, a Basic-auth area,
frames, redirect chains and a form. Each request is written to the log file as one line:
"METHOD PATH AUTH" (AUTH is the Authorization header, or "-").

Usage: python3 site.py HOST LOGFILE   (prints the port it listens on)
"""
import base64
import http.server
import sys
import urllib.parse

host, log_path = sys.argv[1], sys.argv[2]
USER, PASSWORD = "viewer", "se:cret p@ss"
REALM = "Private Area"
MEDIA = bytes(range(256)) * 256  # 64 KiB

# Stream addresses name port 8554: WebKit refuses the ports it blocks (1, 7, 9...) before any
# navigation decision, so such a link would never reach the browser's rules.
INDEX = """<html><head><title>Media links</title></head><body>
<a href="rtsp://127.0.0.1:8554/live">Live camera</a>
<a href="smb://127.0.0.1/share/film.mkv">Share film</a>
<a href="mms://127.0.0.1/stream">MMS stream</a>
<a href="/media/CLIP.MP4?x=1">Clip</a>
<a href="/media/movie.mkv">Movie</a>
<a href="/media/other.mkv">Other movie</a>
<a href="/dl/quoted">Quoted name</a>
<a href="/private/">Private area</a>
<a href="/frames.html">Frames</a>
<a href="/iframes.html">Inline frames</a>
<a href="/redirect/3">Redirect chain</a>
<a href="/redirect-to-rtsp">Redirect to a stream</a>
<a href="/untitled.html">Untitled</a>
<a href="/page/1.html">Page one</a>
<form name="search" action="/search" method="get"><input name="q" value=""><input type="hidden" name="lang" value="en"></form>
</body></html>"""

# Content-Disposition values by name; a str goes out as its Latin-1 bytes.
DISPOSITIONS = {
    "quoted": 'attachment; filename="a b.mp4"',
    "quoted-semi": 'attachment; filename="a b.mp4";',
    "token": "attachment; filename=plain.mp4",
    "percent": 'attachment; filename="a%20b.mp4"',
    "ext": "attachment; filename=\"fallback.mp4\"; filename*=UTF-8''%C3%A9t%C3%A9%20%E2%82%AC.mp4",
    "ext-latin1": "attachment; filename*=ISO-8859-1''%E9t%E9.mp4",
    "latin1": 'attachment; filename="\xe9t\xe9.mp4"',
    "utf8": 'attachment; filename="' + "été.mp4".encode("utf-8").decode("latin-1") + '"',
    "hostile": 'attachment; filename="../../etc/.passwd"',
    "hostile-escaped": 'attachment; filename="%2e%2e%2f%2e%2e%2fevil%0a.mp4"',
    "hostile-backslash": 'attachment; filename="..\\\\..\\\\win.mp4"',
    "empty": 'attachment; filename=""',
}


def page(title, body=""):
    head = "<title>%s</title>" % title if title is not None else ""
    return ("<html><head>%s</head><body>%s</body></html>" % (head, body)).encode("utf-8")


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def record(self):
        with open(log_path, "a") as f:
            f.write("%s %s %s\n" % (self.command, self.path, self.headers.get("Authorization", "-")))

    def reply(self, status, body, ctype="text/html; charset=utf-8", headers=()):
        self.send_response(status)
        self.send_header("Content-Type", ctype)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def media(self, ctype, headers=()):
        data = MEDIA
        rng = self.headers.get("Range")
        if rng and rng.startswith("bytes="):
            first, _, last = rng[6:].partition("-")
            first = int(first or 0)
            last = min(int(last) if last else len(data) - 1, len(data) - 1)
            if first >= len(data):
                self.reply(416, b"", ctype, [("Content-Range", "bytes */%d" % len(data))])
                return
            self.reply(206, data[first:last + 1], ctype,
                       list(headers) + [("Content-Range", "bytes %d-%d/%d" % (first, last, len(data)))])
            return
        self.reply(200, data, ctype, headers)

    def authorized(self):
        expected = "Basic " + base64.b64encode(("%s:%s" % (USER, PASSWORD)).encode()).decode()
        return self.headers.get("Authorization") == expected

    def refuse(self):
        self.reply(401, page("Refused", "no entry"), headers=[("WWW-Authenticate", 'Basic realm="%s"' % REALM)])

    def do_HEAD(self):
        self.do_GET()

    def do_POST(self):
        self.do_GET()

    def do_GET(self):
        self.record()
        url = urllib.parse.urlsplit(self.path)
        path, query = url.path, urllib.parse.parse_qs(url.query)
        if path in ("/", "/index.html"):
            self.reply(200, INDEX.encode("utf-8"))
        elif path == "/untitled.html":
            self.reply(200, page(None, "<p>no title here</p>"))
        elif path.startswith("/page/"):
            name = path[len("/page/"):].rsplit(".", 1)[0]
            self.reply(200, page("Page " + name, '<a href="/index.html">Home</a>'))
        elif path.startswith("/media/"):
            ctype = "video/x-matroska" if path.lower().endswith(".mkv") else "video/mp4"
            self.media(ctype)
        elif path.startswith("/dl/"):
            value = DISPOSITIONS[path[len("/dl/"):]]
            self.media("application/octet-stream", [("Content-Disposition", value)])
        elif path.startswith("/private/"):
            if not self.authorized():
                self.refuse()
            elif path.endswith(".mkv"):
                self.media("video/x-matroska")
            elif path == "/private/go":
                self.reply(302, b"", headers=[("Location", query["to"][0])])
            elif path == "/private/":
                self.reply(200, page("Private", '<a href="/private/next.html">Next private</a>'
                                     '<a href="/private/film.mkv">Private film</a>'))
            else:
                self.reply(200, page("Private next", "<p>The second private page.</p>"))
        elif path.startswith("/always-refuse/"):
            self.refuse()
        elif path == "/frames.html":
            self.reply(200, ('<html><head><title>Frames</title></head><frameset cols="50%,50%">'
                             '<frame src="/page/1.html"><frame src="rtsp://127.0.0.1:8554/framecam">'
                             '</frameset></html>').encode("utf-8"))
        elif path == "/iframes.html":
            self.reply(200, page("Inline frames", '<iframe src="/page/2.html"></iframe>'
                                 '<iframe src="/media/inframe.mkv"></iframe>'))
        elif path.startswith("/redirect/"):
            left = int(path[len("/redirect/"):])
            target = "/redirect/%d" % (left - 1) if left > 0 else "/page/9.html"
            self.reply(302, b"", headers=[("Location", target)])
        elif path == "/redirect-to-rtsp":
            self.reply(302, b"", headers=[("Location", "rtsp://127.0.0.1:8554/redirected")])
        elif path == "/go":
            self.reply(302, b"", headers=[("Location", query["to"][0])])
        elif path == "/search":
            self.reply(200, page("Search: " + query.get("q", [""])[0]))
        else:
            self.reply(404, page("Not found"))


server = http.server.ThreadingHTTPServer((host, 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
