/* The floor of a first check: what the server needs to hand out every header summary.

   pop3_floor_client [--uidl] PORT USER PASSWORD [HOST]

   Logs in (USER, PASS), asks STAT, then sends "TOP n 0" and "LIST n" for every message and
   QUIT all at once, writing while it reads (poll) so that neither side's socket buffer can
   stall the other. It reads the replies as raw bytes and only follows where each reply ends
   (a status line; for TOP a multi-line reply up to its "." line), with no copying and no
   parsing of the headers. Prints the message count and the number of TOP replies that ended
   with their "." line; exits non-zero on any error. With --uidl it asks UIDL first, in the
   same stream (the listing a check that keeps summaries by unique id needs as well).

   Written in plain C so that the floor is not the cost of an interpreter. */

#define _POSIX_C_SOURCE 200809L

#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

static void fail(const char *what) {
  fprintf(stderr, "pop3_floor_client: %s\n", what);
  exit(1);
}

static int connect_to(const char *host, const char *port) {
  struct addrinfo hints, *found, *at;
  int fd = -1;
  memset(&hints, 0, sizeof hints);
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  if (getaddrinfo(host, port, &hints, &found) != 0) fail("cannot resolve the host");
  for (at = found; at; at = at->ai_next) {
    fd = socket(at->ai_family, at->ai_socktype, at->ai_protocol);
    if (fd < 0) continue;
    if (connect(fd, at->ai_addr, at->ai_addrlen) == 0) break;
    close(fd);
    fd = -1;
  }
  freeaddrinfo(found);
  if (fd < 0) fail("cannot connect");
  return fd;
}

/* Reads until one whole line is in buf; returns its length including CRLF. Used only for the
   log-in and STAT, which are answered one line each before anything else is sent. */
static size_t read_line(int fd, char *buf, size_t size) {
  size_t have = 0;
  while (have < size) {
    ssize_t got = recv(fd, buf + have, 1, 0);
    if (got <= 0) fail("the server closed the connection during the log-in");
    have++;
    if (have >= 2 && buf[have - 2] == '\r' && buf[have - 1] == '\n') return have;
  }
  fail("an over-long line during the log-in");
  return 0;
}

static void command(int fd, const char *text, char *reply, size_t size) {
  size_t len = strlen(text);
  if (send(fd, text, len, MSG_NOSIGNAL) != (ssize_t)len) fail("cannot send");
  read_line(fd, reply, size);
  if (strncmp(reply, "+OK", 3) != 0) fail("the server refused a log-in command");
}

/* Where the reader stands in the stream of replies. */
enum { STATUS_LINE, TOP_BODY };

/* Whether reply number `reply` (from 0) is a multi-line one when it starts "+OK": UIDL's
   (with --uidl) and every TOP's. */
static int multiline(long reply, long count, int uidl) {
  if (uidl) {
    if (reply == 0) return 1;
    reply--;
  }
  return reply % 2 == 0 && reply < 2 * count;
}

int main(int argc, char **argv) {
  int uidl = 0;
  if (argc > 1 && strcmp(argv[1], "--uidl") == 0) {
    uidl = 1;
    argv++;
    argc--;
  }
  if (argc < 4) {
    fprintf(stderr, "usage: %s [--uidl] PORT USER PASSWORD [HOST]\n", argv[0]);
    return 2;
  }
  const char *host = argc > 4 ? argv[4] : "127.0.0.1";
  int fd = connect_to(host, argv[1]);
  char line[1024];
  read_line(fd, line, sizeof line);
  if (strncmp(line, "+OK", 3) != 0) fail("no greeting");
  if (strlen(argv[2]) > 400 || strlen(argv[3]) > 400) fail("user or password too long");
  char text[512];
  snprintf(text, sizeof text, "USER %s\r\n", argv[2]);
  command(fd, text, line, sizeof line);
  snprintf(text, sizeof text, "PASS %s\r\n", argv[3]);
  command(fd, text, line, sizeof line);
  command(fd, "STAT\r\n", line, sizeof line);
  long count = strtol(line + 3, NULL, 10);
  if (count < 0 || count > 100000000L) fail("a strange STAT reply");

  /* Every command at once: "TOP n 0\r\nLIST n\r\n" is at most 2 * 20 + 16 bytes. */
  size_t out_size = (size_t)count * 56 + 16, out_len = 0, out_sent = 0;
  char *out = malloc(out_size);
  if (!out) fail("out of memory");
  if (uidl) {
    memcpy(out, "UIDL\r\n", 6);
    out_len = 6;
  }
  for (long n = 1; n <= count; n++)
    out_len += (size_t)sprintf(out + out_len, "TOP %ld 0\r\nLIST %ld\r\n", n, n);
  memcpy(out + out_len, "QUIT\r\n", 6);
  out_len += 6;
  if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK) != 0) fail("cannot make the socket non-blocking");

  /* Replies expected: UIDL's with --uidl, TOP and LIST for each message, then QUIT's. */
  long replies = 2 * count + 1 + uidl, reply = 0, tops_ended = 0;
  int state = STATUS_LINE;
  int at_line_start = 1; /* the next byte begins a line */
  int line_is_dot = 0;   /* the current line so far is "." (or ".\r") */
  int first_bytes = 0;   /* how many bytes of the current line are seen, up to 3 */
  int status_ok = 0;     /* the current status line begins "+" */
  static char in[1 << 16];
  while (reply < replies) {
    struct pollfd p = {fd, POLLIN | (out_sent < out_len ? POLLOUT : 0), 0};
    if (poll(&p, 1, 60000) <= 0) fail("no reply within 60 s");
    if ((p.revents & POLLOUT) && out_sent < out_len) {
      ssize_t put = send(fd, out + out_sent, out_len - out_sent, MSG_NOSIGNAL);
      if (put < 0 && errno != EAGAIN && errno != EWOULDBLOCK) fail("cannot send");
      if (put > 0) out_sent += (size_t)put;
    }
    if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
    ssize_t got = recv(fd, in, sizeof in, 0);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (got <= 0) fail("the server closed the connection before every reply came");
    for (ssize_t i = 0; i < got && reply < replies; i++) {
      char c = in[i];
      if (at_line_start) {
        at_line_start = 0;
        first_bytes = 0;
        line_is_dot = (c == '.');
        status_ok = (c == '+');
      } else if (first_bytes == 1) {
        line_is_dot = line_is_dot && c == '\r';
      } else if (first_bytes == 2) {
        line_is_dot = line_is_dot && c == '\n';
      } else {
        line_is_dot = 0;
      }
      if (first_bytes < 3) first_bytes++;
      if (c != '\n') continue;
      at_line_start = 1;
      if (state == TOP_BODY) {
        if (line_is_dot && first_bytes == 3) {
          state = STATUS_LINE;
          if (!uidl || reply > 0) tops_ended++;
          reply++;
        }
      } else if (status_ok && multiline(reply, count, uidl)) {
        state = TOP_BODY;
      } else {
        reply++;
      }
    }
  }
  close(fd);
  free(out);
  printf("%ld %ld\n", count, tops_ended);
  return 0;
}
