// The "new release" of the update tests: a small program for this machine
// that says it ran and with which arguments.
#include <cstdio>

int main(int argc, char** argv) {
  std::printf("nova verzia:");
  for (int i = 1; i < argc; ++i) std::printf(" %s", argv[i]);
  std::printf("\n");
  return 0;
}
