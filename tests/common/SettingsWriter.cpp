// davozazu-settings-writer FOLDER [COUNT] [--uid UID]: writes the two sets
// of SettingsStates.h in turn, set 1 first, COUNT times (0: until killed).
// With --uid it first becomes that user (and group of the same number), so
// that a test running as root sees what a user sees. Exit code 0, or 1 with
// the write's error on stderr.
#include "SettingsStates.h"

#include <cstdio>
#include <cstring>
#include <grp.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FOLDER [COUNT] [--uid UID]\n", argv[0]);
    return 2;
  }
  long count = 0;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--uid") == 0 && i + 1 < argc) {
      const auto uid = static_cast<uid_t>(std::atol(argv[++i]));
      if (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0) {
        std::perror("davozazu-settings-writer: cannot change the user");
        return 2;
      }
    } else {
      count = std::atol(argv[i]);
    }
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  for (long done = 0; count == 0 || done < count; ++done) {
    QString error;
    if (!writeSettingsState(folder, done % 2 == 0 ? 1 : 0, &error)) {
      std::fprintf(stderr, "%s\n", qPrintable(error));
      return 1;
    }
  }
  return 0;
}
