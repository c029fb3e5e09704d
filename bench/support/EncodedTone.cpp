/*
 * Runs the ffmpeg tool through the shell to write a tone into a temporary file named after the
 * process ID, then reads that file back whole and deletes it; a nonzero exit status gives an empty
 * string.
 */
#include "EncodedTone.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

std::string encodedTone(int seconds, const std::string& outputOptions) {
  const std::string file = "/tmp/davozazu-bench-tone-" + std::to_string(getpid());
  const std::string command = "ffmpeg -hide_banner -loglevel error -y -f lavfi -i \"sine=frequency=440:duration=" +
                              std::to_string(seconds) + ",aecho=0.8:0.8:120:0.4\" " + outputOptions + " " + file;
  if (std::system(command.c_str()) != 0) return {};
  std::ifstream in(file, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  std::remove(file.c_str());
  return bytes.str();
}
