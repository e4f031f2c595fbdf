/* The floor of the launch figure: a minimal C program that does what a door
 * must do before its caller sees anything, and nothing more. It takes the
 * door's first screen as a file (the bytes the door sent on the same kind of
 * line, captured by door_probe), opens the line as the door finds it and
 * writes the whole screen in one write(2); then it waits for the caller to
 * hang up, as the door does at its first question.
 *
 *   launch_floor SCREEN STDIO       the caller is standard input and output
 *   launch_floor SCREEN SOCKET:n    the caller is the connected socket n
 *   launch_floor SCREEN             the caller is the tty PORTDEVICE names
 */
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

static char screen[65536];

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  int file = open(argv[1], O_RDONLY | O_CLOEXEC);
  if (file < 0) return 2;
  ssize_t size = read(file, screen, sizeof screen);
  close(file);
  if (size <= 0) return 2;

  int in = -1;
  int out = -1;
  if (argc > 2 && strcmp(argv[2], "STDIO") == 0) {
    in = STDIN_FILENO;
    out = STDOUT_FILENO;
  } else if (argc > 2 && strncmp(argv[2], "SOCKET:", 7) == 0) {
    in = out = atoi(argv[2] + 7);
  } else {
    const char* device = getenv("PORTDEVICE");
    if (device == NULL) return 2;
    in = out = open(device, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (in < 0) return 2;
    /* A serial port is made raw, as the door makes it: no echo, no CR LF
     * translation. */
    struct termios raw;
    if (tcgetattr(in, &raw) != 0) return 2;
    cfmakeraw(&raw);
    if (tcsetattr(in, TCSANOW, &raw) != 0) return 2;
  }

  for (ssize_t sent = 0; sent < size;) {
    ssize_t put = write(out, screen + sent, (size_t)(size - sent));
    if (put <= 0) return 1;
    sent += put;
  }
  char keys[256];
  while (read(in, keys, sizeof keys) > 0) {
  }
  return 0;
}
