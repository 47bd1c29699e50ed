#!/usr/bin/python3
"""A mail server on loopback that stops at one step of a conversation, for the tests that
kill the sender there. A thread a connection.

  hold_smtp.py PORT OUT MODE

MODE silent: takes the connection and says nothing.
MODE hold:   answers up to the message's end line, keeps the message as OUT/msg-N.eml,
             and never answers it.
MODE mark:   as hold, but answers 250 and then writes OUT/replied-N.
MODE drop:   as hold, but closes the connection instead of answering.
"""
import os
import socket
import sys
import threading
import time


def keep(out, name, data):
    path = os.path.join(out, name)
    with open(path + ".tmp", "wb") as f:
        f.write(data)
        f.flush()
        os.fsync(f.fileno())
    os.rename(path + ".tmp", path)


def serve(conn, out, mode, next_number):
    if mode == "silent":
        time.sleep(3600)
        return
    f = conn.makefile("rb")
    conn.sendall(b"220 hold ESMTP\r\n")
    while True:
        line = f.readline()
        if not line:
            return
        verb = line[:4].upper()
        if verb == b"QUIT":
            conn.sendall(b"221 bye\r\n")
            return
        if verb == b"DATA":
            conn.sendall(b"354 go on\r\n")
            message = b""
            while True:
                part = f.readline()
                if not part or part == b".\r\n":
                    break
                message += part
            number = next_number()
            keep(out, "msg-%d.eml" % number, message)
            if mode == "hold":
                time.sleep(3600)
                return
            if mode == "drop":
                return
            conn.sendall(b"250 taken\r\n")
            keep(out, "replied-%d" % number, b"")
            continue
        conn.sendall(b"250 ok\r\n")


def main():
    port, out, mode = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", port))
    server.listen(4)
    lock = threading.Lock()
    count = [0]

    def next_number():
        with lock:
            count[0] += 1
            return count[0]

    def run(conn):
        try:
            serve(conn, out, mode, next_number)
        except OSError:
            pass
        finally:
            conn.close()

    while True:
        conn, _ = server.accept()
        threading.Thread(target=run, args=(conn,), daemon=True).start()


if __name__ == "__main__":
    main()
