#!/usr/bin/env python3
"""Stand-ins for the two social networks' pages, for tests and demos of OrlindaContact.

  social_sites.py --site vk|ok --port P --state DIR [--login L --password P] [--host 127.0.0.1]

Both sites keep a session cookie "sid" after a successful sign-in; every page but the
sign-in page needs it and shows the sign-in page without it. What is posted is appended
to DIR/posts.jsonl, one JSON object a line ({"event": ..., ...}); sign-in attempts too.

VKontakte ("vk"):
  GET  /login.php?op=logout      signs out, shows the sign-in page
  GET  /                          home page (with a sign-out link)
  POST /login.php                 form "login": email, pass
  GET  /mail.php?act=write&to=N   form "postMessage" with "title" and "message"
  POST /mail.php                  records {"event": "message", "to", "title", "message"}
  GET  /idN                       the wall: a "quickreply" link opens form "postMessage"
                                  (action wall.php) with "message", and link id "PostIt"
  POST /wall.php                  records {"event": "wall", "to", "message"}

Odnoklassniki ("ok"):
  GET  /                          sign-in page (form without a name posting to
                                  /dk/st.cmd/login/: st.email, st.password, st.remember)
                                  or the home page with the friends link and a sign-out link
  GET  /dk?st.cmd=userFriend&tkn=.. the friends list (one friend more in a frame)
  GET  /profile/N                 the friend's page: a message link with target=_blank and
                                  an input "button_add" that opens the forum by window.open
  GET  /dk?st.cmd=userMessageCreateP&st.friendId=N, /dk?st.cmd=userForumCreate&st.friendId=N
                                  form "messageForm" with "st.message"
  POST /dk?st.cmd=send&kind=K&friend=N records {"event": K, "friend", "message"}

Friend 999 on either site is a page that never finishes loading; /id404 is no page.
"""
import argparse
import html
import json
import os
import secrets
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

SLOW_FRIEND = "999"
MISSING_FRIEND = "404"
OK_FRIENDS = [("101", "Ivan Petrov"), ("102", "Мария Иванова"), ("104", "Мария Сергеевна Иванова"),
              (SLOW_FRIEND, "Медленный Друг")]
OK_FRAME_FRIENDS = [("103", "Ольга Сидорова")]


STYLE = ("body{font-family:sans-serif;margin:0} h1{background:#f7931e;color:#fff;font-size:18px;margin:0;"
         "padding:8px 12px} main{padding:12px} textarea{width:480px;height:120px;display:block;margin:8px 0}")


def page(title, body):
    return ("<!DOCTYPE html><html><head><meta charset='utf-8'><title>%s</title><style>%s</style></head>"
            "<body><h1>%s</h1><main>%s</main></body></html>"
            % (html.escape(title), STYLE, html.escape(title), body)).encode("utf-8")


class Site:
    def __init__(self, args):
        self.kind = args.site
        self.login = args.login
        self.password = args.password
        self.state = args.state
        self.sessions = set()
        self.lock = threading.Lock()

    def record(self, entry):
        with self.lock:
            with open(os.path.join(self.state, "posts.jsonl"), "a", encoding="utf-8") as f:
                f.write(json.dumps(entry, ensure_ascii=False) + "\n")


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    site = None

    def log_message(self, fmt, *args):
        with open(os.path.join(self.site.state, "requests.log"), "a", encoding="utf-8") as f:
            f.write("%s %s\n" % (self.command, self.path))

    # -- helpers -------------------------------------------------------------------------
    def session(self):
        for part in self.headers.get("Cookie", "").split(";"):
            name, _, value = part.strip().partition("=")
            if name == "sid" and value in self.site.sessions:
                return value
        return None

    def send(self, body, status=200, headers=()):
        self.send_response(status)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def redirect(self, location, headers=()):
        self.send_response(302)
        self.send_header("Location", location)
        self.send_header("Content-Length", "0")
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()

    def hang(self):
        """A page that starts and never finishes loading."""
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", "100000")
        self.end_headers()
        self.wfile.write(b"<!DOCTYPE html><html><body><p>loading")
        self.wfile.flush()
        try:
            for _ in range(600):
                time.sleep(0.5)
                self.wfile.write(b" ")
                self.wfile.flush()
        except OSError:
            pass
        self.close_connection = True

    def fields(self):
        length = int(self.headers.get("Content-Length", "0") or 0)
        raw = self.rfile.read(length).decode("utf-8", "replace") if length else ""
        return {k: v[0] for k, v in urllib.parse.parse_qs(raw, keep_blank_values=True).items()}

    def signed_in(self, email, password):
        return self.site.login is not None and email == self.site.login and password == self.site.password

    def new_session(self):
        sid = secrets.token_hex(8)
        self.site.sessions.add(sid)
        return ("Set-Cookie", "sid=%s; Path=/; Max-Age=86400" % sid)

    # -- dispatch --------------------------------------------------------------------------
    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        query = {k: v[0] for k, v in urllib.parse.parse_qs(url.query, keep_blank_values=True).items()}
        if self.site.kind == "vk":
            self.vk_get(url.path, query)
        else:
            self.ok_get(url.path, query)

    def do_POST(self):
        url = urllib.parse.urlsplit(self.path)
        query = {k: v[0] for k, v in urllib.parse.parse_qs(url.query, keep_blank_values=True).items()}
        form = self.fields()
        if self.site.kind == "vk":
            self.vk_post(url.path, form)
        else:
            self.ok_post(url.path, query, form)

    # -- VKontakte ---------------------------------------------------------------------
    def vk_login_page(self, note=""):
        self.send(page("Вход", note +
                       "<form name='login' action='/login.php' method='post'>"
                       "<input name='email'> <input name='pass' type='password'>"
                       "<input type='submit' value='Войти'></form>"))

    def vk_get(self, path, query):
        if path == "/login.php" and query.get("op") == "logout":
            sid = self.session()
            if sid:
                self.site.sessions.discard(sid)
            self.site.record({"event": "logout"})
            return self.vk_login_page()
        if not self.session():
            return self.vk_login_page()
        if path == "/":
            return self.send(page("Моя страница", "<p>Добро пожаловать</p>"
                                  "<a href='/login.php?op=logout'>Выйти</a>"))
        if path == "/mail.php" and query.get("act") == "write":
            to = query.get("to", "")
            if to == SLOW_FRIEND:
                return self.hang()
            return self.send(page("Новое сообщение",
                                  "<form name='postMessage' action='/mail.php' method='post'>"
                                  "<input type='hidden' name='to' value='%s'>"
                                  "<input name='title'><textarea name='message'></textarea>"
                                  "<input type='submit' value='Отправить'></form>" % html.escape(to)))
        if path.startswith("/id") and path[3:].isdigit() and path[3:] != MISSING_FRIEND:
            friend = path[3:]
            if friend == SLOW_FRIEND:
                return self.hang()
            return self.send(page("Стена", (
                "<form name='postMessage' action='/search.php' method='post'><input name='message'></form>"
                "<a href='/id%(f)s?act=quickreply' onclick=\"document.getElementById('box').style.display='block';"
                " return false;\">Ответить</a>"
                "<div id='box' style='display:none'>"
                "<form name='postMessage' action='/wall.php' method='post'>"
                "<input type='hidden' name='to' value='%(f)s'><textarea name='message'></textarea></form>"
                "<a id='PostIt' href='#' onclick=\"document.forms[1].submit(); return false;\">Отправить</a>"
                "</div>") % {"f": friend}))
        self.send(page("Нет страницы", "<p>Страница не найдена</p>"), status=404)

    def vk_post(self, path, form):
        if path == "/login.php":
            ok = self.signed_in(form.get("email"), form.get("pass"))
            self.site.record({"event": "login", "email": form.get("email", ""), "ok": ok})
            if ok:
                return self.redirect("/", [self.new_session()])
            return self.vk_login_page("<p>Неверный логин или пароль</p>")
        if not self.session():
            return self.vk_login_page()
        if path == "/mail.php":
            self.site.record({"event": "message", "to": form.get("to", ""), "title": form.get("title", ""),
                              "message": form.get("message", "")})
            return self.send(page("Отправлено", "<p>Сообщение отправлено</p>"))
        if path == "/wall.php":
            self.site.record({"event": "wall", "to": form.get("to", ""), "message": form.get("message", "")})
            return self.send(page("Стена", "<p>Запись добавлена</p>"))
        self.send(page("Нет страницы", ""), status=404)

    # -- Odnoklassniki -----------------------------------------------------------------
    def ok_login_page(self, note=""):
        self.send(page("Одноклассники", note +
                       "<form name='search' action='/dk/st.cmd/search/' method='get'><input name='q'></form>"
                       "<form action='/dk/st.cmd/login/' method='post'>"
                       "<input name='st.email'> <input name='st.password' type='password'>"
                       "<input type='checkbox' name='st.remember'> <input type='submit' value='Войти'></form>"))

    def ok_get(self, path, query):
        if not self.session():
            return self.ok_login_page()
        cmd = query.get("st.cmd", "")
        nav = "<a href='/dk?st.cmd=logoff&tkn=7'>Выход</a> <a href='/dk?st.cmd=userFriend&tkn=42'>Друзья</a><hr>"
        if path == "/" or (path == "/dk" and cmd == ""):
            return self.send(page("Главная", nav + "<p>Лента</p>"))
        if path == "/dk" and cmd == "userFriend":
            links = "".join("<li><a href='/profile/%s'>%s</a></li>" % (fid, html.escape(name))
                            for fid, name in OK_FRIENDS)
            return self.send(page("Друзья", nav + "<ul>%s</ul><iframe src='/friends-more'></iframe>" % links))
        if path == "/friends-more":
            links = "".join("<a href='/profile/%s' target='_top'>%s</a>" % (fid, html.escape(name))
                            for fid, name in OK_FRAME_FRIENDS)
            return self.send(page("Ещё друзья", links))
        if path.startswith("/profile/"):
            friend = path[len("/profile/"):]
            if friend == SLOW_FRIEND:
                return self.hang()
            return self.send(page("Друг", nav + (
                "<a href='/dk?st.cmd=userMessageCreateP&st.friendId=%(f)s' target='_blank'>Написать сообщение</a>"
                "<input type='button' name='button_add' value='Написать в форум'"
                " onclick=\"window.open('/dk?st.cmd=userForumCreate&st.friendId=%(f)s', 'forum')\">")
                % {"f": html.escape(friend)}))
        if path == "/dk" and cmd in ("userMessageCreateP", "userForumCreate"):
            kind = "message" if cmd == "userMessageCreateP" else "forum"
            friend = query.get("st.friendId", "")
            return self.send(page("Сообщение", (
                "<form name='messageForm' action='/dk?st.cmd=send&kind=%s&friend=%s' method='post'>"
                "<textarea name='st.message'></textarea><input type='submit' value='Отправить'></form>")
                % (kind, html.escape(friend))))
        self.send(page("Нет страницы", ""), status=404)

    def ok_post(self, path, query, form):
        if path == "/dk/st.cmd/login/":
            ok = self.signed_in(form.get("st.email"), form.get("st.password"))
            self.site.record({"event": "login", "email": form.get("st.email", ""), "ok": ok,
                              "remember": form.get("st.remember", "")})
            if ok:
                return self.redirect("/", [self.new_session()])
            return self.ok_login_page("<p>Неверный логин или пароль</p>")
        if not self.session():
            return self.ok_login_page()
        if path == "/dk" and query.get("st.cmd") == "send":
            self.site.record({"event": query.get("kind", ""), "friend": query.get("friend", ""),
                              "message": form.get("st.message", "")})
            return self.send(page("Отправлено", "<p>Сообщение отправлено</p>"))
        self.send(page("Нет страницы", ""), status=404)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--site", choices=["vk", "ok"], required=True)
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--state", required=True)
    parser.add_argument("--login")
    parser.add_argument("--password")
    args = parser.parse_args()
    os.makedirs(args.state, exist_ok=True)
    Handler.site = Site(args)
    server = ThreadingHTTPServer((args.host, args.port), Handler)
    server.daemon_threads = True
    server.serve_forever()


if __name__ == "__main__":
    main()
