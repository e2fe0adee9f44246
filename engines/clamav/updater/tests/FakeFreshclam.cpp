// Stands in for a freshclam daemon: a process named freshclam that runs
// with the arguments it was given until it is killed.
#include <unistd.h>

int main() {
  for (;;) pause();
}
